// A bare React 19 page: one component tree rendered at once, with a table of
// labels that brings the bundle to about the size of the program's own.
import { createElement as h, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { labels } from 'virtual:labels';

function Page() {
  const [picked, setPicked] = useState(0);
  return h(
    'main',
    { style: { font: '16px sans-serif', padding: 16 } },
    h('h1', null, 'Peer'),
    h('p', null, `${labels.length} labels, picked ${labels[picked]}`),
    h('button', { type: 'button', onClick: () => setPicked((picked + 1) % labels.length) }, 'Next'),
  );
}

createRoot(document.getElementById('root')).render(h(Page));
