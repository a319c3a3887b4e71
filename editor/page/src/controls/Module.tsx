import type { ReactNode } from 'react';
import type { Tint } from '../theme/themes';
import { classes } from './classes';
import './module.css';

interface ModuleProps {
  title: string;
  tint: Tint;
  /** Controls that stand at the right of the title. */
  action?: ReactNode;
  className?: string;
  children: ReactNode;
}

/** The frame of a module. Its header explains the module in help mode. */
export function Module({ title, tint, action, className, children }: ModuleProps) {
  return (
    <section className={classes('module panel', className)} data-tint={tint} aria-label={title}>
      <header data-tip={`module.${tint}`}>
        <h2 className="title">{title}</h2>
        {action}
      </header>
      <div className="module-body">{children}</div>
    </section>
  );
}
