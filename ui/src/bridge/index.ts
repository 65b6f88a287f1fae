// Production entry point of the bridge. The fake host is deliberately not exported here.
export * from './core.ts';
export * from './event.ts';
export * from './window.ts';
export * from './path.ts';
export * from './fs.ts';
export * from './dialog.ts';
export * from './clipboard.ts';
export * from './image.ts';
export * from './app.ts';
export * from './process.ts';
export * from './asset.ts';
