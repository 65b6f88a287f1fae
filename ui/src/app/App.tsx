export function App() {
  const label = window.__TARN__?.label ?? 'browser';
  return (
    <main>
      <h1>Tarn Screenshot</h1>
      <p>Capture, annotate and share your screen.</p>
      <p data-testid="window-label">{label}</p>
    </main>
  );
}
