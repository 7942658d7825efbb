#pragma once
// A draw list made into the calls that paint it onto one output, in output
// pixels: rectangles to fill, triangles, picture copies, each with its pixel
// clip. Axis-aligned rectangles and ellipses become pixel rectangles (row
// spans), everything else triangles; whatever later opaque fills cover is
// then left out, a translucent fill laid straight on another of the same
// rectangle made one with it, and calls that share no pixel brought
// together by the state they draw with. An executor makes these calls in order and nothing
// else: the same pixels on every front end.

#include "platform/core/Internal.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/DrawList.h"

namespace engine {

// Where the canvas lands on an output.
struct Output {
  int width = 720, height = 1280;  // pixels
  float scale = 1;                 // pixels per canvas unit
  float left = 0, top = 0;         // the canvas's top-left corner, pixels
  // Canvas units (origin centre, y up) to output pixels (origin top-left, y down).
  Affine Canvas() const;
  friend bool operator==(const Output&, const Output&) = default;
};

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct Vertex {
  Vec2 at;  // pixels
  Color color;
  Vec2 uv;  // in the op's texture, 0..1
};

// A picture of the front end's: its own handle, and its size in pixels.
struct Texture {
  void* handle = nullptr;  // null: it cannot be drawn
  int w = 0, h = 0;
  bool missingGlyphs = false;  // a text some of whose characters no font has
};

// The front end's pictures, asked for while a raster is made.
class Textures {
 public:
  virtual ~Textures() = default;
  // The run's text, white, laid out in lines at `px` pixels, wrapped at
  // `wrapPx` (0: not wrapped) and aligned as the run says.
  virtual Texture Text(const TextRun& run, int px, int wrapPx) = 0;
  virtual Texture Image(const std::string& path) = 0;
};

class Raster {
 public:
  struct Op {
    enum class Kind : std::uint8_t {
      Fill,       // rects(): one colour, blended when translucent
      Triangles,  // vertices(), indices(): coloured, or textured when `texture` is set
      Copy,       // `texture` stretched over `dst`, tinted by `color`, flipped as it says
    };
    Kind kind = Kind::Fill;
    bool blend = false;
    bool skip = false;   // covered by what is drawn after it: leave it out
    bool flipX = false, flipY = false;
    PixelRect clip;      // no pixel outside it may change
    PixelRect area;      // the pixels it may change, inside the clip
    Color color;         // Fill: the colour; Copy: the tint and alpha
    void* texture = nullptr;
    int item = -1;       // what it draws, in the draw list's items(); -1: the clear
    int first = 0, count = 0;            // Fill: in rects(); Triangles: in vertices()
    int firstIndex = 0, indexCount = 0;  // Triangles: in indices(), relative to `first`
    float x = 0, y = 0, w = 0, h = 0;    // Copy: where, in pixels

    // Whether the clip cuts what it paints: its area then meets an edge of
    // the clip. A fill is cut to its clip when made, so it never needs one.
    bool Clipped() const {
      return kind != Kind::Fill && (area.x <= clip.x || area.y <= clip.y || area.x + area.w >= clip.x + clip.w ||
                                    area.y + area.h >= clip.y + clip.h);
    }
  };
  // Whether two calls draw with one state: the same picture (without one,
  // the same blend mode) and the same clip, if any. A renderer changes state
  // between calls that do not, and that costs it far more than a call.
  static bool SameState(const Op& a, const Op& b);

  // Translucent fills of this many pixels and more are cut into bands of
  // rows, so that what covers some bands leaves those out.
  static constexpr int kBandMin = 1024;
  static constexpr int kBandRows = 64;

  // Made again when the draw list or the output changed since the last
  // time; true when it was. The first op clears the whole output to black.
  bool Update(const DrawList& list, const Output& output, Textures& textures);

  const std::vector<Op>& ops() const { return ops_; }
  const std::vector<PixelRect>& rects() const { return rects_; }
  const std::vector<Vertex>& vertices() const { return verts_; }
  const std::vector<int>& indices() const { return indices_; }
  // Counts what was made: its textures are in use while it stays.
  std::uint64_t generation() const { return generation_; }
  // A hash of the calls as made (what they paint, not where they are kept):
  // equal for two makings that paint the same pixels with the same pictures.
  std::uint64_t fingerprint() const { return fingerprint_; }

  // Whether any pixel of the draw list's item is painted: false when it lies
  // outside its clip or is covered by what is drawn after it.
  bool Painted(std::size_t item) const { return item < painted_.size() && painted_[item]; }
  // Texts that no installed font could show in full.
  std::int32_t missingGlyphs() const { return missingGlyphs_; }
  // Texts and images the front end could not make a picture of.
  std::int32_t failed() const { return failed_; }

 private:
  void Build(const DrawList& list, Textures& textures);
  bool Visible(const DrawList& list, const DrawItem& item, const Affine& m) const;
  void AddShape(const DrawList& list, const DrawItem& item, const Affine& m);
  void AddRect(const DrawItem& item, const Affine& m, Color fill, Color stroke);
  void AddEllipse(const DrawItem& item, const Affine& m, Color fill, Color stroke);
  void AddText(const DrawList& list, const DrawItem& item, const Affine& m, Textures& textures);
  void AddImage(const DrawList& list, const DrawItem& item, const Affine& m, Textures& textures);
  void AddPicture(void* t, const Affine& m, float x0, float yTop, float w, float h, Color mod);
  // A local rectangle as the pixels whose centres it holds.
  void Band(const Affine& m, float x0, float y0, float x1, float y1, Color c);
  // An axis-aligned rectangle with elliptic corners of local radii rx, ry
  // (an ellipse when they are half its sides), painted row by row: each
  // pixel once, in the fill or in the stroke of width sw.
  void Spans(const Affine& m, float x0, float y0, float x1, float y1, float rx, float ry, float sw, Color fill, Color stroke);
  void Fill(PixelRect px, Color c);
  void Fill(const std::vector<PixelRect>& rects, Color c);
  // Triangles of local points (`count` of them from `pts`), through `m`.
  void Triangles(const Affine& m, const Vec2* pts, std::size_t count, const std::vector<int>& indices, Color c);
  void Triangles(const Affine& m, const std::vector<Vec2>& pts, const std::vector<int>& indices, Color c);
  // Adds an op that can change no pixel outside `reach`, in the current clip.
  void Record(Op op, PixelRect reach);
  void Cull();
  void Fold();
  void Batch();
  std::uint64_t Fingerprint() const;

  const DrawList* from_ = nullptr;
  std::uint64_t list_ = 0;  // the draw list's generation it was made from
  Output output_;
  std::uint64_t generation_ = 0;
  std::uint64_t fingerprint_ = 0;
  std::int32_t missingGlyphs_ = 0;
  std::int32_t failed_ = 0;
  PixelRect clip_;  // of the item being recorded
  int item_ = -1;

  std::vector<Op> ops_;
  std::vector<PixelRect> rects_;
  std::vector<Vertex> verts_;
  std::vector<int> indices_;
  std::vector<bool> painted_;
  // Scratch space, kept for its storage.
  std::vector<PixelRect> clips_;  // by draw list clip
  std::vector<PixelRect> occluders_, near_, pieces_, spare_;
  std::vector<PixelRect> fillRects_, strokeRects_, batch_;
  // Calls made one after another with one state.
  struct Run {
    int first = -1, last = -1;  // its calls, linked through nextInRun_
    PixelRect box;              // around their areas
  };
  std::vector<Run> runs_;
  std::vector<int> nextInRun_;  // by call: the next of its run, -1 for none
  std::vector<Op> sorted_;
};

}  // namespace engine
