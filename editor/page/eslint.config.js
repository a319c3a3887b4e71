import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import typescript from 'typescript-eslint';

export default typescript.config(
  { ignores: ['src/generated'] },
  js.configs.recommended,
  typescript.configs.strict,
  reactHooks.configs['recommended-latest'],
  {
    rules: {
      eqeqeq: 'error',
      // Fixed-size tables are indexed all over; the compiler cannot see their bounds.
      '@typescript-eslint/no-non-null-assertion': 'off',
    },
  },
);
