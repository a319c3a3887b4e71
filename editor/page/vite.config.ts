import { viteSingleFile } from 'vite-plugin-singlefile';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  // The plug-in serves one document from memory, so script, styles and fonts are all inlined.
  plugins: [viteSingleFile()],
  // The init preset is shared with the factory bank and lives outside this folder.
  server: { fs: { allow: ['.', '../../resources'] } },
  build: { target: 'es2022', modulePreload: false, reportCompressedSize: false, outDir: '../../build/page' },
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
    ],
  },
});
