export * from './callbacks';
export * from './channel';
export * from './gestures';
export * from './keyboard';
export * from './params';
