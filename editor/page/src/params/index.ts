export * from './curves';
export * from './keys';
export * from './knobs';
export * from './lists';
export * from './table';
export * from './units';
export * from './valueText';
