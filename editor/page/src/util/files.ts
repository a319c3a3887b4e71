// Files in a plain browser, where there is no plug-in to open a dialog.

export function downloadText(filename: string, text: string, type: string): void {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = filename;
  link.click();
  URL.revokeObjectURL(link.href);
}

export function pickTextFile(accept: string, onText: (text: string) => void): void {
  const input = Object.assign(document.createElement('input'), { type: 'file', accept });
  input.onchange = () => void input.files?.[0]?.text().then(onText);
  input.click();
}
