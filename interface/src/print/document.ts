// The manuscript record the typesetter reads is the compile model's; the print views name it here.
export type { Block, Document as PrintDocument, Run } from '../compile/types';
