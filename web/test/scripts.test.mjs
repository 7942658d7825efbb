// The headless runner built for node plays every script with the native
// runner's output, byte for byte, and the same exit status.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, runScript } from './common.mjs';

const dir = join(root, 'tests', 'scripts');
const scripts = readdirSync(dir).filter((f) => f.endsWith('.script')).sort();
const work = mkdtempSync(join(tmpdir(), 'escape-web-scripts-'));

describe('scripts under node match the native runner', { concurrency: 4 }, () => {
  test('every script is found', () => assert.ok(scripts.length >= 30, `only ${scripts.length} scripts`));
  for (const name of scripts) {
    test(name, () => {
      const extra = name.endsWith('_android.script') ? ['--platform', 'android'] : [];
      // One prefs path for both, so that any line naming it reads the same.
      const prefs = join(work, name + '.prefs');
      const native = runScript('native', join(dir, name), prefs, extra);
      const web = runScript('web', join(dir, name), prefs, extra);
      assert.equal(native.status, 0, `native run failed:\n${native.stderr}`);
      if (web.stdout !== native.stdout) {
        const a = web.stdout.split('\n'), b = native.stdout.split('\n');
        const i = a.findIndex((line, n) => line !== b[n]);
        assert.fail(`line ${i + 1} differs:\n  node:   ${a[i]}\n  native: ${b[i]}`);
      }
      assert.equal(web.status, native.status, web.stderr);
    });
  }
});
