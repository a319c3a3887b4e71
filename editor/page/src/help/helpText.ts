export interface HelpEntry {
  name: string;
  lines: string[];
  gesture: string;
}

/** Reads entries that start with "### key" and go on with "- name: ", "- line: " and "- gesture: " lines. */
export function parseHelp(text: string): Map<string, HelpEntry> {
  const entries = new Map<string, HelpEntry>();
  let entry: HelpEntry | undefined;
  for (const line of text.split(/\r?\n/)) {
    const [, field, content = ''] = /^- (name|line|gesture): (.*)$/.exec(line) ?? [];
    if (line.startsWith('### ')) entries.set(line.slice(4).trim(), (entry = { name: '', lines: [], gesture: '' }));
    else if (entry && field === 'line') entry.lines.push(content);
    else if (entry && (field === 'name' || field === 'gesture')) entry[field] = content;
  }
  return entries;
}

const MARKS = { '**': 'strong', '*': 'emphasis', '==': 'tint', '`': 'label' } as const;

export interface HelpSpan {
  text: string;
  mark?: (typeof MARKS)[keyof typeof MARKS];
}

const unescaped = (text: string) => text.replace(/\\(.)/g, '$1');

/** Cuts a line at its inline marks. A backslash escapes the next character; a mark that never closes is plain text. */
export function helpSpans(line: string): HelpSpan[] {
  const spans: HelpSpan[] = [];
  for (const [whole, opener, inner] of line.matchAll(/(\*\*|\*|==|`)((?:\\.|[^\\])+?)\1|\\?./g)) {
    const last = spans.at(-1);
    if (opener) spans.push({ text: unescaped(inner!), mark: MARKS[opener as keyof typeof MARKS] });
    else if (last && !last.mark) last.text += unescaped(whole);
    else spans.push({ text: unescaped(whole) });
  }
  return spans;
}
