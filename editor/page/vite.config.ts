import { gzipSync } from 'node:zlib';
import { build, type Plugin, type Rolldown } from 'vite';
import { viteSingleFile } from 'vite-plugin-singlefile';
import { defineConfig } from 'vitest/config';

const TARGET = 'es2022';

/** What the moving background takes from the page, as the names under which the page hands it over. */
const FROM_PAGE: Record<string, string> = { react: 'virelaReact', 'react/jsx-runtime': 'virelaJsxRuntime' };

/** Points the moving background's imports of React, its own and its libraries' alike, at the page's. */
const pageReact: Plugin = {
  name: 'page-react',
  enforce: 'pre',
  resolveId: (source) => (source in FROM_PAGE ? `\0page:${source}` : null),
  load: (id) => (id.startsWith('\0page:') ? `module.exports = ${FROM_PAGE[id.slice('\0page:'.length)]};` : null),
};

/**
 * Builds the moving background, with three.js, into a script of its own and puts it into the page as text, which the
 * browser does not parse until the page runs it (src/background/Background.tsx). The text is packed, since the browser
 * still reads through all of it before the page's own script can run.
 */
function movingGradientAsText(): Plugin {
  let code = '';
  return {
    name: 'moving-gradient-as-text',
    apply: 'build',
    async buildStart() {
      const [result] = (await build({
        configFile: false,
        logLevel: 'warn',
        plugins: [pageReact],
        define: { 'process.env.NODE_ENV': '"production"' },
        build: {
          write: false,
          target: TARGET,
          reportCompressedSize: false,
          lib: { entry: 'src/background/MovingGradient.tsx', formats: ['iife'], name: 'virelaMovingGradient' },
        },
      })) as Rolldown.RolldownOutput[];
      code = gzipSync(result!.output[0].code, { level: 9 }).toString('base64');
    },
    transformIndexHtml: () => [
      { tag: 'script', attrs: { type: 'text/plain', id: 'moving-gradient' }, children: code, injectTo: 'body' },
    ],
  };
}

export default defineConfig({
  // The plug-in serves one document from memory, so script, styles and fonts are all inlined.
  plugins: [movingGradientAsText(), viteSingleFile()],
  // The init preset is shared with the factory bank and lives outside this folder.
  server: { fs: { allow: ['.', '../../resources'] } },
  build: { target: TARGET, modulePreload: false, reportCompressedSize: false, outDir: '../../build/page' },
  test: {
    projects: [
      { extends: true, test: { name: 'unit', include: ['tests/unit/**/*.test.ts'] } },
      {
        extends: true,
        test: {
          name: 'browser',
          include: ['tests/browser/**/*.test.ts'],
          fileParallelism: false,
          testTimeout: 300_000,
          hookTimeout: 60_000,
          expect: { poll: { timeout: 60_000 } },
        },
      },
      {
        extends: true,
        test: { name: 'bench', include: ['tests/bench/**/*.test.ts'], testTimeout: 300_000, hookTimeout: 60_000 },
      },
    ],
  },
});
