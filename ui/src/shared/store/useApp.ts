import { useContext } from 'react';
import { AppContext, type AppContextValue } from './appContext.ts';

/** The main window's store. */
export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error('useApp must be used within AppProvider');
  return value;
}
