import { createRoot } from 'react-dom/client';
import { App } from './App';
import { boot } from './state/boot';

boot();
createRoot(document.getElementById('root')!).render(<App />);
