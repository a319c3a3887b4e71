import { useEffect, useState } from 'react';

/** A flag that goes down by itself some time after it was last raised. */
export function useFlash(milliseconds: number) {
  const [raisings, setRaisings] = useState(0);
  useEffect(() => {
    if (raisings === 0) return;
    const timer = setTimeout(() => setRaisings(0), milliseconds);
    return () => clearTimeout(timer);
  }, [raisings, milliseconds]);
  return { raised: raisings > 0, raise: () => setRaisings((count) => count + 1), lower: () => setRaisings(0) };
}
