// Fixed so the config's baseURL is known before the server starts.
export const E2E_PORT = Number(process.env.TARN_E2E_PORT ?? 4179);
