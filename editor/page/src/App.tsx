export function App() {
  return <main>Virela</main>;
}
