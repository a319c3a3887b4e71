import { IconWord, Word } from '../controls/Word';
import { retryHandshake, setNotice, useView, useWaiting } from '../state';

/** One line that says what went wrong, until it is dismissed. */
export function Notice() {
  const notice = useView((view) => view.notice);
  return (
    notice && (
      <div className="notice popover row" role="alert">
        {notice}
        <IconWord icon="close" label="Dismiss" acrossLoads onClick={() => setNotice(null)} />
      </div>
    )
  );
}

export function WaitingScreen() {
  const waiting = useWaiting();
  return (
    waiting && (
      <div className="waiting" role="status">
        <p className="title">{waiting === 'loading' ? 'loading your sound' : 'your sound has not loaded'}</p>
        {waiting === 'failed' && (
          <Word look="solid" acrossLoads onClick={retryHandshake}>
            try again
          </Word>
        )}
      </div>
    )
  );
}
