// About the application, and the open-source software it is built with.
import { useState } from 'react';
import { ArrowLeft } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { useAppIdentity } from './identity';
import { licenceTable } from './licences';
import './about.css';

export function AboutDialog({ onClose }: { onClose: () => void }) {
  const { name, version } = useAppIdentity();
  const [page, setPage] = useState<'about' | 'licences'>('about');

  if (page === 'licences') {
    return (
      <Modal
        large
        closeOnBackdrop
        title="Licenses"
        onClose={onClose}
        footer={
          <>
            <button className="ui-btn" onClick={() => setPage('about')}>
              <ArrowLeft size={15} aria-hidden /> Back
            </button>
            <button className="ui-btn ui-btn-solid" onClick={onClose}>Close</button>
          </>
        }
      >
        <p>
          {name} is built with the following open source software. Each license is shown once, with the components it
          covers.
        </p>
        <div className="licence-box" data-testid="licences">
          {licenceTable.map((entry) => (
            <section key={entry.id} className="licence">
              <h3>{entry.id}</h3>
              <ul>
                {entry.packages.map((p) => (
                  <li key={`${p.name}@${p.version}`}>
                    {p.name} <span className="licence-version">{p.version}</span>
                    {p.copyright && <div className="licence-copyright">{p.copyright}</div>}
                  </li>
                ))}
              </ul>
              <pre className="licence-body">{entry.body}</pre>
            </section>
          ))}
        </div>
      </Modal>
    );
  }

  return (
    <Modal
      wide
      closeOnBackdrop
      title={`About ${name}`}
      onClose={onClose}
      footer={
        <>
          <button className="ui-btn" onClick={() => setPage('licences')}>Open source licenses</button>
          <button className="ui-btn ui-btn-solid" onClick={onClose}>Close</button>
        </>
      }
    >
      <div className="about">
        <img className="about-icon" src="/icon.png" width={64} height={64} alt="" />
        <div className="about-name">{name}</div>
        <div className="about-version">Version {version}</div>
        <p>A desktop application for writing novels. Your manuscript is stored on this machine and nowhere else.</p>
      </div>
    </Modal>
  );
}
