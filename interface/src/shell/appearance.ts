// The writer's appearance: read when the shell mounts (and written back normalised), written on
// every change.
import { useCallback, useEffect, useState } from 'react';
import { readAppearance, writeAppearance, type Appearance } from '../store';

export function useAppearance(): [Appearance, (next: Appearance) => void] {
  const [appearance, setAppearance] = useState(readAppearance);
  useEffect(() => writeAppearance(appearance), []); // eslint-disable-line react-hooks/exhaustive-deps
  const change = useCallback((next: Appearance) => {
    setAppearance(next);
    writeAppearance(next);
  }, []);
  return [appearance, change];
}
