/* XMLNode, XMLProperty and XMLTree: the in-memory XML used for all saved
   state (sessions, configuration, undo history) and its reading and writing
   over libxml2.

   A node owns its properties (kept in the order they were set) and its
   children; copying a node copies the whole subtree. A tree owns its root.
   Reading never loads external entities, DTDs or anything from the network,
   and a damaged document gives false with a readable message in
   XMLTree::error_message(), never a crash. Writing a file goes to a
   temporary name in the same folder that is renamed over the target, so a
   failed write leaves the old file as it was.

   Nodes and trees are not shared between threads without outside locking;
   separate trees may be used in different threads at once. Everything here
   allocates and trees do file I/O: never from the audio thread. */

#ifndef KILN_XMLPP_H
#define KILN_XMLPP_H

#include <list>
#include <string>
#include <type_traits>
#include <vector>

#include "kiln/enumwriter.h"
#include "kiln/id.h"
#include "kiln/string_convert.h"

class XMLTree;
class XMLNode;
class XMLProperty;

typedef std::list<XMLNode*> XMLNodeList;
typedef XMLNodeList::iterator XMLNodeIterator;
typedef XMLNodeList::const_iterator XMLNodeConstIterator;
typedef std::vector<XMLProperty*> XMLPropertyList;
typedef XMLPropertyList::iterator XMLPropertyIterator;
typedef XMLPropertyList::const_iterator XMLPropertyConstIterator;

class XMLProperty
{
public:
	XMLProperty (std::string const& n, std::string const& v = std::string ())
		: _name (n)
		, _value (v)
	{
	}

	std::string const& name () const { return _name; }
	std::string const& value () const { return _value; }
	void set_value (std::string const& v) { _value = v; }

	bool operator== (XMLProperty const& o) const { return _name == o._name && _value == o._value; }
	bool operator!= (XMLProperty const& o) const { return !(*this == o); }

private:
	std::string _name;
	std::string _value;
};

class XMLNode
{
public:
	explicit XMLNode (std::string const& name);
	/* a content (text) node */
	XMLNode (std::string const& name, std::string const& content);
	XMLNode (XMLNode const& other);
	~XMLNode ();

	XMLNode& operator= (XMLNode const& other);

	/* deep comparison: name, content, properties in order, children in order */
	bool operator== (XMLNode const& other) const;
	bool operator!= (XMLNode const& other) const { return !(*this == other); }

	std::string const& name () const { return _name; }
	void set_name (std::string const& name) { _name = name; }

	bool is_content () const { return _is_content; }
	std::string const& content () const { return _content; }
	std::string const& set_content (std::string const& c);
	/* the text of this node's first content child, or "" */
	std::string child_content () const;
	XMLNode* add_content (std::string const& c = std::string ());

	/* All children for an empty name, else those with that name. The named
	   list is rebuilt on every call, so keep one such list at a time. */
	XMLNodeList const& children (std::string const& name = std::string ()) const;

	XMLNode* child (char const* name) const;
	XMLNode* child (std::string const& name) const { return child (name.c_str ()); }

	XMLNode* add_child (char const* name);
	XMLNode* add_child (std::string const& name) { return add_child (name.c_str ()); }
	/* adopts the node, which must have been made with new */
	XMLNode* add_child_nocopy (XMLNode& node);
	XMLNode* add_child_copy (XMLNode const& node);

	XMLPropertyList const& properties () const { return _proplist; }

	XMLProperty const* property (char const* name) const;
	XMLProperty const* property (std::string const& name) const { return property (name.c_str ()); }
	XMLProperty* property (char const* name);
	XMLProperty* property (std::string const& name) { return property (name.c_str ()); }

	bool has_property_with_value (std::string const& name, std::string const& value) const;

	/* adds or replaces; keeps the position of a replaced property */
	bool set_property (char const* name, std::string const& value);
	bool set_property (char const* name, char const* value) { return set_property (name, std::string (value)); }

	template <typename T>
	bool set_property (char const* name, T const& value);

	template <typename T>
	bool set_property (std::string const& name, T const& value)
	{
		return set_property (name.c_str (), value);
	}

	bool get_property (char const* name, std::string& value) const;

	/* false when the property is missing or does not convert; value unchanged then */
	template <typename T>
	bool get_property (char const* name, T& value) const;
	template <typename T>
	bool get_property (std::string const& name, T& value) const
	{
		return get_property (name.c_str (), value);
	}

	void remove_property (std::string const& name);
	void remove_property_recursively (std::string const& name);

	/* remove the named children without freeing them (the caller owns them) */
	void remove_nodes (std::string const& name);
	void remove_nodes_and_delete (std::string const& name);
	/* remove and free the children that have property propname = val */
	void remove_nodes_and_delete (std::string const& propname, std::string const& val);
	void remove_node_and_delete (std::string const& n, std::string const& propname, std::string const& val);

	void clear_lists ();

private:
	friend struct XMLNodeReader;
	/* where the properties live: a few in one allocation, not one each
	 * (a big session holds millions) */
	struct PropertyBlock;
	static XMLProperty* new_property (PropertyBlock*& blocks, std::string const& name, std::string const& value,
					  size_t room = 0);
	static void free_blocks (PropertyBlock*);

	std::string _name;
	bool _is_content;
	std::string _content;
	XMLNodeList _children;
	XMLPropertyList _proplist;
	PropertyBlock* _blocks = nullptr;
	mutable XMLNodeList _selected_children;
};

template <typename T>
inline bool
XMLNode::set_property (char const* name, T const& value)
{
	std::string str;
	if constexpr (std::is_same<T, Kiln::ID>::value) {
		str = value.to_s ();
	} else if constexpr (std::is_enum<T>::value) {
		str = Kiln::EnumWriter::instance ().write (typeid (T).name (), static_cast<int> (value));
	} else {
		if (!Kiln::to_string (value, str)) {
			return false;
		}
	}
	return set_property (name, str);
}

template <typename T>
inline bool
XMLNode::get_property (char const* name, T& value) const
{
	XMLProperty const* prop = property (name);
	if (!prop) {
		return false;
	}
	if constexpr (std::is_same<T, Kiln::ID>::value) {
		return value.string_assign (prop->value ());
	} else if constexpr (std::is_enum<T>::value) {
		try {
			value = static_cast<T> (
				Kiln::EnumWriter::instance ().read (typeid (T).name (), prop->value ()));
		} catch (Kiln::unknown_enumeration const&) {
			return false;
		}
		return true;
	} else {
		return Kiln::string_to (prop->value (), value);
	}
}

/* Text that XML 1.0 can hold: bytes that are not UTF-8 are taken as
   Latin-1, and characters XML cannot represent at all (control codes,
   U+FFFE, U+FFFF) become U+FFFD. The writer applies it to every value, so
   that a saved file always reads back; names taken in from outside use it
   so that what is saved is what is shown. */
std::string xml_valid_text (std::string const&);

/* Whether XML 1.0 (fifth edition) takes it as an element or attribute name. */
bool xml_valid_name (std::string const&);

/* The offset of the first byte in s[0, n) that does not begin a character
   XML 1.0 can hold (not UTF-8, a control code, U+FFFE, U+FFFF), or n when
   there is none: text that passes is read back as it is. */
size_t xml_invalid_char (char const* s, size_t n);

class XMLTree
{
public:
	XMLTree ();
	/* reads the file at once; check root() or error_message() */
	explicit XMLTree (std::string const& filename, bool validate = false);
	XMLTree (XMLTree const& other);
	~XMLTree ();

	XMLTree& operator= (XMLTree const&) = delete;

	XMLNode* root () const { return _root; }
	/* adopts the node (made with new) and frees the previous root */
	XMLNode* set_root (XMLNode* n);

	std::string const& filename () const { return _filename; }
	std::string const& set_filename (std::string const& fn) { return _filename = fn; }

	int compression () const { return _compression; }
	int set_compression (int c);

	bool read () { return read_internal (false); }
	bool read (std::string const& fn)
	{
		set_filename (fn);
		return read_internal (false);
	}
	/* validation against a DTD is not supported: validate must be false */
	bool read_internal (bool validate);
	bool read_buffer (std::string const& buffer, bool to_tree_doc = false);
	/* As read(), but a damaged document gives what the parser could make
	   of it (the elements before the damage, as a rule): false only when
	   nothing could be read. error_message() says what was wrong, also
	   when it returns true. */
	bool read_salvaging (std::string const& fn);

	bool write () const;
	bool write (std::string const& fn)
	{
		set_filename (fn);
		return write ();
	}
	std::string write_buffer () const;

	/* why the last read or write failed; "" after a success */
	std::string const& error_message () const { return _error; }

private:
	bool parse (char const* data, size_t size, char const* url, bool salvage = false);
	bool read_file (bool salvage);

	std::string _filename;
	XMLNode* _root;
	int _compression;
	mutable std::string _error;
};

#endif
