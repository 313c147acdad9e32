// Markdown and Word export, and the file-saving step shared with the ebook.
export { writeMarkdown } from './markdown';
export { writeWordDocument, runningHead, type WordPicture } from './word';
export { prepareWordPictures, projectPictures, wordPictureType, WORD_PICTURE_MAX_WIDTH, type PictureSource } from './pictures';
export { exportFileName, exportFileStem, exportFormats, saveExport, type ExportFormat } from './save';
export { compileToFile, type CompileJob } from './compileExport';
