// The compile's front door: settings, the manuscript record and the functions that make it.
export * from './types';
export * from './settings';
export { fillTemplate, numberInWords, numberTokens, romanNumeral } from './templates';
export { contentToBlocks, countBodyWords } from './blocks';
export { compileBook, pictureNames, undescribedPictures } from './compileBook';
