import { invoke } from './core.ts';

/** A decoded image held by the back end; pass it to other commands by its resource id. */
export class Image {
  #closed = false;

  private constructor(readonly rid: number) {}

  static async fromBytes(bytes: Uint8Array): Promise<Image> {
    return new Image(await invoke<number>('image.from_bytes', { bytes }));
  }

  /** Frees the back-end copy. Only the first call does so: the id may since belong to another resource. */
  async close(): Promise<void> {
    if (this.#closed) return;
    this.#closed = true;
    await invoke('resources.close', { rid: this.rid });
  }
}
