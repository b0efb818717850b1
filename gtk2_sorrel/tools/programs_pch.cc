/* The GUI programs' precompiled headers are made with this file; it
 * holds nothing of its own. */
