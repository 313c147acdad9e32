// Shows its content until drawing fails anywhere below it, then the error screen for the rest of
// the page's life.
import { Component, useEffect, useState, type ErrorInfo, type ReactNode } from 'react';
import { desktop } from '../desktop';
import { removeSplash } from './splash';
import { reportError, reportText } from './reports';
import { getApp } from '../store';
import { CLOSED_AFTER_FAILURE, readPref, removePref, writePref } from '../store/prefs';
import './error-screen.css';

type SaveCommand = () => Promise<boolean>;
let saveCommand: SaveCommand | null = null;

/** The shell registers its Save command here, so the error screen can keep the writer's work. */
export function setErrorScreenSave(save: SaveCommand | null): void {
  saveCommand = save;
}

interface State {
  failed: boolean;
  message: string;
  stack: string;
}

export class ErrorScreen extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false, message: '', stack: '' };

  static getDerivedStateFromError(error: unknown): State {
    if (error instanceof Error) {
      return { failed: true, message: `${error.name || 'Error'}: ${error.message}`, stack: error.stack ?? '' };
    }
    return { failed: true, message: 'Something went wrong.', stack: '' };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    removeSplash();
    reportError(error, 'render');
    if (info.componentStack) reportText(info.componentStack, 'component stack');
  }

  render() {
    return this.state.failed ? <ErrorPanel message={this.state.message} stack={this.state.stack} /> : this.props.children;
  }
}

function ErrorPanel({ message, stack }: { message: string; stack: string }) {
  const [saving, setSaving] = useState<'idle' | 'busy' | 'saved' | 'failed'>('idle');
  const [copied, setCopied] = useState<'idle' | 'done' | 'failed'>('idle');
  const [logDir, setLogDir] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    desktop.path.appLogDir().then(
      (dir) => live && setLogDir(dir),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    setSaving('busy');
    try {
      setSaving(saveCommand && (await saveCommand()) ? 'saved' : 'failed');
    } catch (e) {
      reportError(e, 'save from error screen');
      setSaving('failed');
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(stack ? `${message}\n\n${stack}` : message);
      setCopied('done');
    } catch {
      setCopied('failed');
    }
  };

  const reload = () => {
    try {
      window.location.reload();
    } catch {
      // nothing more to try
    }
  };

  // The project open when drawing failed is not opened by itself again, so a project that fails on every
  // start cannot keep the writer from the others; it stays in the app, and opening it again is the writer's.
  const close = () => {
    let failed: string | null = null;
    try {
      failed = getApp().currentProjectId ?? null;
    } catch {
      // the store itself failed: the project remembered for the start is the one
    }
    failed ??= readPref('projectId');
    if (failed) writePref(CLOSED_AFTER_FAILURE, failed);
    removePref('projectId');
    reload();
  };

  return (
    <div className="error-screen" role="alert" data-testid="error-screen">
      <div className="error-column">
        <h1>Tessalind has stopped responding</h1>
        <p className="error-lead">
          Something went wrong while drawing the window. Your manuscript is stored separately and is almost certainly
          unharmed — save a copy before reloading, to be sure.
        </p>
        <div className="error-buttons">
          <button className="error-save" onClick={save} disabled={saving === 'busy'}>
            {saving === 'busy' ? 'Saving…' : saving === 'saved' ? 'Saved' : 'Save a copy'}
          </button>
          <button onClick={reload}>Reload</button>
          <button onClick={copy}>{copied === 'done' ? 'Copied' : copied === 'failed' ? 'Select it below' : 'Copy details'}</button>
          <button onClick={close} title="Go back to the start screen. This project stays in the app and does not open by itself again.">
            Close this project
          </button>
        </div>
        {saving === 'failed' && (
          <p className="error-failed">That did not save. Reload and use Save as — your work is still in the app's own storage.</p>
        )}
        <pre className="error-message" data-testid="error-message">{message}</pre>
        {logDir === null ? (
          <p className="error-log">The details have been written to the log.</p>
        ) : (
          <p className="error-log">
            The details have been written to the log in
            <br />
            <code>{logDir}</code>
          </p>
        )}
      </div>
    </div>
  );
}
