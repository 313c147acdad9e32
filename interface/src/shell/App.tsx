export function App() {
  return (
    <main className="placeholder" data-testid="placeholder">
      <h1>Tessalind</h1>
      <p>Your novels, from first draft to printed page.</p>
    </main>
  );
}
