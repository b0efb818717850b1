/* A look at the root element of a large XML file (a session's header)
   without building the rest of its tree. The whole file is still parsed,
   so a file the full read refuses is refused here too, with the same
   message. Allocates and does file I/O: never from the audio thread. */

#ifndef KILN_XML_ROOT_H
#define KILN_XML_ROOT_H

#include <string>

class XMLNode;

/* The root element with its attributes and no children (the caller owns
   it), or null with the reason in error. */
XMLNode* xml_read_root (std::string const& filename, std::string& error);

#endif
