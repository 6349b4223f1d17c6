const logo = '/branding/zorvane-logo.png';

/** Covers the page until the settings have loaded; the compact form is a disc for the small window. */
export function LoadingGate({ compact }: { compact: boolean }) {
  if (compact) {
    return (
      <div className="loading-gate compact-loading">
        <img src={logo} alt="Halvorn" />
        <i />
      </div>
    );
  }
  return (
    <div className="loading-gate">
      <img src={logo} alt="Halvorn" />
      <i />
      <span>CHARGING ZORVANE</span>
    </div>
  );
}
