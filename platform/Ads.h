#pragma once
// Handles of the advertising services, as the controllers hold them.

class BannerView;
