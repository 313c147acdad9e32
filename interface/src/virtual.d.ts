declare module 'virtual:licences' {
  /** The licence table as JSON text. */
  const table: string;
  export default table;
}

/** The program's version, set once in the top-level CMakeLists.txt and filled in by the build. */
declare const __TESSALIND_VERSION__: string;
