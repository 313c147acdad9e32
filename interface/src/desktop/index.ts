// Chooses the desktop host once, when the script starts.
import { bridgeTransport, nativeBridge } from './bridge';
import { fakeTransport } from './fake';
import { invokeHost } from './invoke';
import { browserHost } from './none';
import type { DesktopHost } from './types';

function chooseHost(): DesktopHost {
  if (typeof window === 'undefined') return browserHost;
  const bridge = nativeBridge();
  if (bridge) return invokeHost('desktop', bridgeTransport(bridge));
  if (typeof window.__tessalindFake === 'function') return invokeHost('fake', fakeTransport(window.__tessalindFake));
  return browserHost;
}

export const desktop: DesktopHost = chooseHost();
export const isDesktop: boolean = desktop.isDesktop;
export type { DesktopHost, DirEntry, InFolder, LogLevel, PreviewPage } from './types';
export { joinPath } from './types';
