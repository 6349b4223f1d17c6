import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import './styles/index.css';

// The web view's own menu (back, forward, reload) never opens: the page shows its item menus itself.
document.addEventListener('contextmenu', (event) => event.preventDefault());

// The first render runs at once, inside this script, rather than in a later
// task: the page's start-up calls, and so the window's showing, wait on it.
const root = createRoot(document.getElementById('root')!);
flushSync(() =>
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);
