// Start: note the time, install the error net, arm the splash deadline, fill the store, mount the shell.
import './boot/start';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installErrorHandlers } from './boot/reports';
import { armSplashDeadline } from './boot/splash';
import { ErrorScreen } from './boot/ErrorScreen';
import { installApp } from './app';
import { AppShell } from './shell/AppShell';
import { showClippedTextOnHover } from './ui/clippedText';
import './shell/app.css';

installErrorHandlers(window);
armSplashDeadline();
installApp();
showClippedTextOnHover();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorScreen>
      <AppShell />
    </ErrorScreen>
  </StrictMode>,
);
