import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { classes } from './classes';
import { Icon } from './Icon';
import { isClickAcrossLoad } from '../state';
import { usePressOutside } from './pointer';
import { Popover } from './Popover';
import { Word, type WordProps } from './Word';

export interface MenuOptions {
  label: string;
  options: readonly string[];
  /** The index of the chosen option; -1 for none. */
  chosen: number;
  onChoose(index: number): void;
  /** Long lists of short words are set in columns. */
  columns?: number;
  tip?: string;
}

interface MenuProps extends MenuOptions {
  anchor: Element;
  onClose(): void;
}

function Menu({ anchor, label, options, chosen, onChoose, onClose, columns = 1, tip }: MenuProps) {
  const list = useRef<HTMLDivElement>(null);
  usePressOutside(true, () => [list.current, anchor], onClose);
  // With no option chosen the list itself takes the focus, so that no option looks chosen.
  useEffect(() => {
    ((list.current?.children[chosen] ?? list.current) as HTMLElement | null)?.focus();
  }, [chosen]);

  const onKeyDown = (event: KeyboardEvent) => {
    const item = event.target as HTMLElement;
    const next = item === list.current ? item.firstElementChild : item.nextElementSibling;
    // Tab would otherwise turn the plate and leave the menu hanging over its other side.
    if (event.key === 'Escape' || event.key === 'Tab') onClose();
    else if (event.key === 'ArrowDown') (next as HTMLElement | null)?.focus();
    else if (event.key === 'ArrowUp') (item.previousElementSibling as HTMLElement | null)?.focus();
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    // The menu lives in a portal, whose events would otherwise reach the control that opened it.
    <Popover anchor={anchor} onPointerDown={(event) => event.stopPropagation()}>
      <div
        ref={list}
        className="menu"
        role="listbox"
        tabIndex={-1}
        aria-label={label}
        style={{ gridTemplateColumns: `repeat(${columns}, auto)` }}
        onKeyDown={onKeyDown}
      >
        {options.map((option, index) => (
          <button
            key={index}
            type="button"
            role="option"
            aria-selected={index === chosen}
            data-tip={tip}
            onClick={(event) => {
              onClose();
              if (!isClickAcrossLoad(event)) onChoose(index);
            }}
          >
            {option}
          </button>
        ))}
      </div>
    </Popover>
  );
}

type ListWordProps = MenuOptions & Omit<WordProps, keyof MenuOptions> & { onOpenChange?(open: boolean): void };

/** A word that opens a menu. It shows its children, or else the chosen option. */
export function ListWord({
  label,
  options,
  chosen,
  onChoose,
  columns,
  tip,
  onOpenChange,
  children,
  className,
  ...rest
}: ListWordProps) {
  const [anchor, setAnchor] = useState<Element | null>(null);
  const open = (element: Element | null) => {
    setAnchor(element);
    onOpenChange?.(element !== null);
  };
  return (
    <>
      <Word
        className={classes('word-list', className)}
        tip={tip}
        role="combobox"
        aria-label={label}
        aria-expanded={anchor !== null}
        onClick={({ currentTarget }) => open(anchor ? null : currentTarget)}
        {...rest}
      >
        <span className="ellipsis">{children ?? options[chosen]}</span>
        <Icon name="down" size={6} />
      </Word>
      {anchor && <Menu {...{ anchor, label, options, chosen, onChoose, columns, tip }} onClose={() => open(null)} />}
    </>
  );
}
