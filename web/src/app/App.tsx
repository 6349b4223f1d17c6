import { ApplicationFrame } from '../frame/ApplicationFrame';
import { useAppModel } from './useAppModel';

/** The root component: all of the page's state lives in its model; the frame only draws it. */
export function App() {
  const app = useAppModel();
  return <ApplicationFrame app={app} />;
}
