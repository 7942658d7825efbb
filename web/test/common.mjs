// What the web tests share: the repository's paths, the two builds, and
// headless Chromium.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const nativeBuild = process.env.ESCAPE_NATIVE_BUILD ?? join(root, 'build');
export const webBuild = process.env.ESCAPE_WEB_BUILD ?? join(root, 'build-web');

// The same headless run, natively or under node.
export function runScript(kind, script, prefs, extra = []) {
  const args = ['--headless', ...extra, '--content', join(root, 'content'),
    '--prefs', prefs, '--fresh-prefs', '--script', script];
  const [cmd, argv] = kind === 'native'
    ? [join(nativeBuild, 'escape-room'), args]
    : [process.execPath, [join(webBuild, 'escape-room.js'), ...args]];
  const t0 = performance.now();
  const r = spawnSync(cmd, argv, { encoding: 'utf8', maxBuffer: 64 << 20, timeout: 120_000 });
  if (r.error) throw new Error(`${cmd}: ${r.error.message}`);
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, ms: performance.now() - t0 };
}

// Chromium from PATH (or CHROMIUM), with the flags a closed network needs.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (existsSync(join(dir, name))) return join(dir, name);
  throw new Error('no chromium on PATH: install Debian\'s chromium (tools/web.sh does) or set CHROMIUM');
}

export async function launchChromium() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
}
