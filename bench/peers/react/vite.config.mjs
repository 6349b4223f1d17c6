// Builds the bare React page with the front end's own packages (web/node_modules).
// Its table of labels is generated here: filler that brings the bundle to about
// the size of the program's own.
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

const here = fileURLToPath(new URL('.', import.meta.url));
const modules = join(here, '..', '..', '..', 'web', 'node_modules');

function labels() {
  const words = ['alpha', 'bravo', 'charlie', 'delta', 'echo', 'foxtrot', 'golf', 'hotel'];
  const table = Array.from({ length: 9000 }, (_, i) => `${words[i % 8]}-${words[(i * 3) % 8]}-${i.toString(36)}`);
  return {
    name: 'peer-labels',
    resolveId: (id) => (id === 'virtual:labels' ? '\0labels' : null),
    load: (id) => (id === '\0labels' ? `export const labels = ${JSON.stringify(table)};` : null),
  };
}

export default {
  root: here,
  logLevel: 'warn',
  plugins: [labels()],
  resolve: { alias: { react: join(modules, 'react'), 'react-dom': join(modules, 'react-dom') } },
  build: { outDir: process.env.PEER_OUT ?? join(here, 'dist'), emptyOutDir: true },
};
