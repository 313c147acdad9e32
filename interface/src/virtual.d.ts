declare module 'virtual:licences' {
  /** The licence table as JSON text. */
  const table: string;
  export default table;
}
