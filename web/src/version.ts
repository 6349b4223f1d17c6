/** The version the page shows; it must equal the native program's version. */
export const frontendVersion = '0.4.2';
