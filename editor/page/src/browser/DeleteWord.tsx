import { useRef, useState } from 'react';
import { usePressOutside } from '../controls/pointer';
import { Word, type WordProps } from '../controls/Word';

/** Asks once before it deletes. A press anywhere else takes the question back. */
export function DeleteWord({ onDelete, children, ...rest }: WordProps & { onDelete(): void }) {
  const word = useRef<HTMLButtonElement>(null);
  const [armed, setArmed] = useState(false);
  usePressOutside(
    armed,
    () => [word.current],
    () => setArmed(false),
  );
  const press = () => {
    setArmed(!armed);
    if (armed) onDelete();
  };
  return (
    <Word ref={word} tip="preset.name" warning={armed} onClick={press} {...rest}>
      {armed ? 'Delete?' : children}
    </Word>
  );
}
