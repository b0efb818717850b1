#include "kiln/atomic_file.h"
#include "kiln/compose.h"
#include "kiln/file_utils.h"
#include "kiln/xml++.h"
#include "kiln/xml_root.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

/* ---- XMLNode ---------------------------------------------------------- */

XMLNode::XMLNode (std::string const& name)
	: _name (name)
	, _is_content (false)
{
}

XMLNode::XMLNode (std::string const& name, std::string const& content)
	: _name (name)
	, _is_content (true)
	, _content (content)
{
}

XMLNode::XMLNode (XMLNode const& other)
	: _is_content (false)
{
	*this = other;
}

XMLNode::~XMLNode ()
{
	clear_lists ();
}

struct XMLNode::PropertyBlock {
	PropertyBlock* next;
	size_t used;
	size_t room;
	/* the places of removed properties, each naming the next (only the
	 * first block's list is used) */
	void* spare;
	XMLProperty* at (size_t n) { return reinterpret_cast<XMLProperty*> (this + 1) + n; }
};

XMLProperty*
XMLNode::new_property (PropertyBlock*& blocks, std::string const& name, std::string const& value, size_t room)
{
	static_assert (sizeof (PropertyBlock) % alignof (XMLProperty) == 0, "properties follow the block aligned");
	static_assert (sizeof (XMLProperty) >= sizeof (void*), "a removed one's place holds the next");
	if (blocks && blocks->spare) {
		void* at = blocks->spare;
		blocks->spare = *static_cast<void**> (at);
		return new (at) XMLProperty (name, value);
	}
	if (!blocks || blocks->used == blocks->room) {
		/* each block twice the last: a node of many properties takes few */
		room = std::max<size_t> (room, blocks ? 2 * blocks->room : 4);
		void* mem = ::operator new (sizeof (PropertyBlock) + room * sizeof (XMLProperty));
		blocks = new (mem) PropertyBlock { blocks, 0, room, nullptr };
	}
	XMLProperty* p = new (blocks->at (blocks->used)) XMLProperty (name, value);
	++blocks->used;
	return p;
}

void
XMLNode::free_blocks (PropertyBlock* b)
{
	while (b) {
		PropertyBlock* next = b->next;
		b->~PropertyBlock ();
		::operator delete (b);
		b = next;
	}
}

void
XMLNode::clear_lists ()
{
	_selected_children.clear ();
	for (XMLNode* c : _children) {
		delete c;
	}
	_children.clear ();
	/* the removed ones went when they were removed */
	for (XMLProperty* p : _proplist) {
		p->~XMLProperty ();
	}
	_proplist.clear ();
	free_blocks (_blocks);
	_blocks = nullptr;
}

XMLNode&
XMLNode::operator= (XMLNode const& other)
{
	if (&other == this) {
		return *this;
	}
	/* build the copy first: other may be one of our own descendants */
	XMLNodeList children;
	for (XMLNode const* c : other._children) {
		children.push_back (new XMLNode (*c));
	}
	XMLPropertyList props;
	PropertyBlock* blocks = nullptr;
	props.reserve (other._proplist.size ());
	for (XMLProperty const* p : other._proplist) {
		props.push_back (new_property (blocks, p->name (), p->value (), other._proplist.size ()));
	}
	std::string name = other._name;
	std::string content = other._content;
	bool is_content = other._is_content;

	clear_lists ();
	_name = name;
	_content = content;
	_is_content = is_content;
	_children.swap (children);
	_proplist.swap (props);
	_blocks = blocks;
	return *this;
}

bool
XMLNode::operator== (XMLNode const& other) const
{
	if (this == &other) {
		return true;
	}
	if (_name != other._name || _is_content != other._is_content || _content != other._content) {
		return false;
	}
	if (_proplist.size () != other._proplist.size () || _children.size () != other._children.size ()) {
		return false;
	}
	for (size_t n = 0; n < _proplist.size (); ++n) {
		if (*_proplist[n] != *other._proplist[n]) {
			return false;
		}
	}
	auto a = _children.begin ();
	auto b = other._children.begin ();
	for (; a != _children.end (); ++a, ++b) {
		if (**a != **b) {
			return false;
		}
	}
	return true;
}

std::string const&
XMLNode::set_content (std::string const& c)
{
	_is_content = true;
	_content = c;
	return _content;
}

std::string
XMLNode::child_content () const
{
	for (XMLNode const* c : _children) {
		if (c->is_content ()) {
			return c->content ();
		}
	}
	return std::string ();
}

XMLNode*
XMLNode::add_content (std::string const& c)
{
	XMLNode* n = new XMLNode ("text", c);
	_children.push_back (n);
	return n;
}

XMLNodeList const&
XMLNode::children (std::string const& name) const
{
	if (name.empty ()) {
		return _children;
	}
	_selected_children.clear ();
	for (XMLNode* c : _children) {
		if (c->name () == name) {
			_selected_children.push_back (c);
		}
	}
	return _selected_children;
}

XMLNode*
XMLNode::child (char const* name) const
{
	if (!name) {
		return nullptr;
	}
	for (XMLNode* c : _children) {
		if (c->name () == name) {
			return c;
		}
	}
	return nullptr;
}

XMLNode*
XMLNode::add_child (char const* name)
{
	return add_child_nocopy (*new XMLNode (name ? name : ""));
}

XMLNode*
XMLNode::add_child_nocopy (XMLNode& node)
{
	_children.push_back (&node);
	return &node;
}

XMLNode*
XMLNode::add_child_copy (XMLNode const& node)
{
	return add_child_nocopy (*new XMLNode (node));
}

XMLProperty const*
XMLNode::property (char const* name) const
{
	return const_cast<XMLNode*> (this)->property (name);
}

XMLProperty*
XMLNode::property (char const* name)
{
	if (!name) {
		return nullptr;
	}
	/* one length for the whole list: a big session looks up millions */
	const size_t len = strlen (name);
	for (XMLProperty* p : _proplist) {
		std::string const& n = p->name ();
		if (n.size () == len && memcmp (n.data (), name, len) == 0) {
			return p;
		}
	}
	return nullptr;
}

bool
XMLNode::has_property_with_value (std::string const& name, std::string const& value) const
{
	XMLProperty const* p = property (name);
	return p && p->value () == value;
}

bool
XMLNode::set_property (char const* name, std::string const& value)
{
	if (!name || !*name) {
		return false;
	}
	if (XMLProperty* p = property (name)) {
		p->set_value (value);
		return true;
	}
	if (_proplist.empty ()) {
		/* most nodes hold a few: spare them the first regrowths */
		_proplist.reserve (8);
	}
	_proplist.push_back (new_property (_blocks, name, value));
	return true;
}

bool
XMLNode::get_property (char const* name, std::string& value) const
{
	XMLProperty const* p = property (name);
	if (!p) {
		return false;
	}
	value = p->value ();
	return true;
}

void
XMLNode::remove_property (std::string const& name)
{
	for (auto i = _proplist.begin (); i != _proplist.end (); ++i) {
		if ((*i)->name () == name) {
			/* its place in the block waits for the next one added */
			XMLProperty* gone = *i;
			gone->~XMLProperty ();
			/* the first block holds the list of such places */
			*reinterpret_cast<void**> (gone) = _blocks->spare;
			_blocks->spare = gone;
			_proplist.erase (i);
			return;
		}
	}
}

void
XMLNode::remove_property_recursively (std::string const& name)
{
	remove_property (name);
	for (XMLNode* c : _children) {
		c->remove_property_recursively (name);
	}
}

void
XMLNode::remove_nodes (std::string const& name)
{
	_selected_children.clear ();
	for (auto i = _children.begin (); i != _children.end ();) {
		if ((*i)->name () == name) {
			i = _children.erase (i);
		} else {
			++i;
		}
	}
}

void
XMLNode::remove_nodes_and_delete (std::string const& name)
{
	_selected_children.clear ();
	for (auto i = _children.begin (); i != _children.end ();) {
		if ((*i)->name () == name) {
			delete *i;
			i = _children.erase (i);
		} else {
			++i;
		}
	}
}

void
XMLNode::remove_nodes_and_delete (std::string const& propname, std::string const& val)
{
	_selected_children.clear ();
	for (auto i = _children.begin (); i != _children.end ();) {
		if ((*i)->has_property_with_value (propname, val)) {
			delete *i;
			i = _children.erase (i);
		} else {
			++i;
		}
	}
}

void
XMLNode::remove_node_and_delete (std::string const& n, std::string const& propname, std::string const& val)
{
	_selected_children.clear ();
	for (auto i = _children.begin (); i != _children.end (); ++i) {
		if ((*i)->name () == n && (*i)->has_property_with_value (propname, val)) {
			delete *i;
			_children.erase (i);
			return;
		}
	}
}

/* ---- reading ------------------------------------------------------------ */

namespace {

/* Collects libxml2's first error of one parse, in the parsing thread only. */
struct ErrorCapture {
	std::string message;

	static void handler (void* ctx, xmlErrorPtr err)
	{
		ErrorCapture* self = static_cast<ErrorCapture*> (ctx);
		if (!err || !self->message.empty () || err->level < XML_ERR_ERROR) {
			return;
		}
		std::string text = err->message ? err->message : "unknown error";
		while (!text.empty () && (text.back () == '\n' || text.back () == ' ')) {
			text.pop_back ();
		}
		if (err->line > 0) {
			self->message = string_compose ("line %1: %2", err->line, text);
		} else {
			self->message = text;
		}
	}
};

/* Sets the structured error handler of this thread for one scope. */
class ErrorScope
{
public:
	explicit ErrorScope (ErrorCapture& c)
		: _old (xmlStructuredError)
		, _old_ctx (xmlStructuredErrorContext)
	{
		xmlSetStructuredErrorFunc (&c, &ErrorCapture::handler);
	}
	~ErrorScope () { xmlSetStructuredErrorFunc (_old_ctx, _old); }

private:
	xmlStructuredErrorFunc _old;
	void* _old_ctx;
};

std::string
text_of (xmlNodePtr children)
{
	std::string s;
	for (xmlNodePtr c = children; c; c = c->next) {
		if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
			s += reinterpret_cast<char const*> (c->content);
		}
	}
	return s;
}

bool has_entity_refs (xmlNodePtr node, int depth);

bool
has_entity_refs (xmlNodePtr node, int depth)
{
	for (xmlNodePtr c = node; c; c = c->next) {
		if (c->type == XML_ENTITY_REF_NODE) {
			return true;
		}
		if (c->type == XML_ELEMENT_NODE) {
			for (xmlAttrPtr a = c->properties; a; a = a->next) {
				for (xmlNodePtr v = a->children; v; v = v->next) {
					if (v->type == XML_ENTITY_REF_NODE) {
						return true;
					}
				}
			}
			if (depth < 1024 && has_entity_refs (c->children, depth + 1)) {
				return true;
			}
		}
	}
	return false;
}

bool
is_blank (std::string const& s)
{
	return s.find_first_not_of (" \t\r\n") == std::string::npos;
}

/* Our documents use no namespaces: a prefixed name is kept whole, as
 * written, whether or not its prefix was declared, so that it reads the
 * same again once written without the declaration. */
std::string
qualified (xmlChar const* prefix, xmlChar const* name)
{
	std::string q;
	if (prefix) {
		q = reinterpret_cast<char const*> (prefix);
		q += ':';
	}
	q += reinterpret_cast<char const*> (name);
	return q;
}

XMLNode*
convert (xmlNodePtr node)
{
	XMLNode* n = new XMLNode (qualified (node->ns ? node->ns->prefix : nullptr, node->name));
	for (xmlAttrPtr a = node->properties; a; a = a->next) {
		n->set_property (qualified (a->ns ? a->ns->prefix : nullptr, a->name), text_of (a->children));
	}
	/* Adjacent text and CDATA pieces become one text child, and text that
	   is only layout whitespace is dropped, so that what is read writes
	   out and reads back the same. */
	std::string text;
	auto flush_text = [&] () {
		if (!is_blank (text)) {
			n->add_child_nocopy (*new XMLNode ("text", text));
		}
		text.clear ();
	};
	for (xmlNodePtr c = node->children; c; c = c->next) {
		switch (c->type) {
		case XML_ELEMENT_NODE:
			flush_text ();
			n->add_child_nocopy (*convert (c));
			break;
		case XML_TEXT_NODE:
		case XML_CDATA_SECTION_NODE:
			if (c->content) {
				text += reinterpret_cast<char const*> (c->content);
			}
			break;
		default:
			/* comments and processing instructions are not kept */
			break;
		}
	}
	flush_text ();
	return n;
}

/* Builds the nodes straight from the parser's events, for a well-formed
 * document without a DTD: no libxml2 tree to build, walk and free. Anything
 * else (a DTD, an entity reference, an error) is left to the tree parse,
 * so that errors and refusals read the same either way. */
} // anonymous namespace

/* what the reader does to nodes beyond their public interface */
struct XMLNodeReader {
	/* A start tag's attributes (libxml2's five pointers each), all in one
	 * block. The parser refuses a name given twice: no search for one. */
	static void take_attributes (XMLNode& n, int count, xmlChar const** attributes)
	{
		n._proplist.reserve ((size_t) count);
		std::string name, value;
		for (int i = 0; i < count; ++i) {
			xmlChar const* const* a = attributes + 5 * i;
			name = qualified (a[1], a[0]);
			value.assign (reinterpret_cast<char const*> (a[3]), reinterpret_cast<char const*> (a[4]));
			n._proplist.push_back (XMLNode::new_property (n._blocks, name, value, (size_t) count));
		}
	}
};

namespace {

struct SaxBuild {
	XMLNode* root = nullptr;
	/* the open elements, each with the text read since its last child */
	std::vector<std::pair<XMLNode*, std::string>> open;
	bool give_up = false;
	/* only the root and its attributes are kept; the rest is still parsed,
	 * so that a damaged document is refused all the same */
	bool root_only = false;
	int below_root = 0;

	static SaxBuild& of (void* ctx)
	{
		return *static_cast<SaxBuild*> (static_cast<xmlParserCtxtPtr> (ctx)->_private);
	}

	static void stop (void* ctx)
	{
		of (ctx).give_up = true;
		xmlStopParser (static_cast<xmlParserCtxtPtr> (ctx));
	}

	void flush ()
	{
		std::pair<XMLNode*, std::string>& top = open.back ();
		if (!is_blank (top.second)) {
			top.first->add_child_nocopy (*new XMLNode ("text", top.second));
		}
		top.second.clear ();
	}

	static void start (void* ctx, xmlChar const* localname, xmlChar const* prefix, xmlChar const*, int,
			   xmlChar const**, int nb_attributes, int, xmlChar const** attributes)
	{
		SaxBuild& b = of (ctx);
		if (b.root_only && !b.open.empty ()) {
			++b.below_root;
			return;
		}
		XMLNode* n = new XMLNode (qualified (prefix, localname));
		XMLNodeReader::take_attributes (*n, nb_attributes, attributes);
		if (b.open.empty ()) {
			if (b.root) {
				delete n;
				stop (ctx);
				return;
			}
			b.root = n;
		} else {
			b.flush ();
			b.open.back ().first->add_child_nocopy (*n);
		}
		b.open.emplace_back (n, std::string ());
	}

	static void end (void* ctx, xmlChar const*, xmlChar const*, xmlChar const*)
	{
		SaxBuild& b = of (ctx);
		if (b.below_root > 0) {
			--b.below_root;
			return;
		}
		if (b.open.empty ()) {
			stop (ctx);
			return;
		}
		b.flush ();
		b.open.pop_back ();
	}

	static void text (void* ctx, xmlChar const* ch, int len)
	{
		SaxBuild& b = of (ctx);
		if (!b.open.empty () && !b.root_only) {
			b.open.back ().second.append (reinterpret_cast<char const*> (ch), len);
		}
	}

	static void subset (void* ctx, xmlChar const*, xmlChar const*, xmlChar const*) { stop (ctx); }
	static void reference (void* ctx, xmlChar const*) { stop (ctx); }
	static xmlEntityPtr entity (void* ctx, xmlChar const*)
	{
		stop (ctx);
		return nullptr;
	}
};

/* the root of a strict parse of a document without a DTD, or null */
XMLNode*
sax_parse (char const* data, size_t size, int options, bool root_only)
{
	xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt (data, static_cast<int> (size));
	if (!ctxt) {
		return nullptr;
	}
	xmlSAXHandler* sax = static_cast<xmlSAXHandler*> (xmlMalloc (sizeof (xmlSAXHandler)));
	if (!sax) {
		xmlFreeParserCtxt (ctxt);
		return nullptr;
	}
	memset (sax, 0, sizeof (xmlSAXHandler));
	xmlSAXVersion (sax, 2);
	sax->startElementNs = &SaxBuild::start;
	sax->endElementNs = &SaxBuild::end;
	sax->characters = &SaxBuild::text;
	sax->cdataBlock = &SaxBuild::text;
	sax->internalSubset = &SaxBuild::subset;
	sax->externalSubset = &SaxBuild::subset;
	sax->reference = &SaxBuild::reference;
	sax->getEntity = &SaxBuild::entity;
	sax->comment = nullptr;
	sax->processingInstruction = nullptr;
	if (ctxt->sax != reinterpret_cast<xmlSAXHandlerPtr> (&xmlDefaultSAXHandler)) {
		xmlFree (ctxt->sax);
	}
	ctxt->sax = sax;
	ctxt->userData = ctxt;
	SaxBuild b;
	b.root_only = root_only;
	ctxt->_private = &b;
	xmlCtxtUseOptions (ctxt, options);
	xmlParseDocument (ctxt);
	bool const ok = ctxt->wellFormed && !b.give_up && b.root && b.open.empty ();
	if (ctxt->myDoc) {
		xmlFreeDoc (ctxt->myDoc);
		ctxt->myDoc = nullptr;
	}
	xmlFreeParserCtxt (ctxt);
	if (!ok) {
		delete b.root;
		return nullptr;
	}
	return b.root;
}

} // anonymous namespace

XMLTree::XMLTree ()
	: _root (nullptr)
	, _compression (0)
{
}

XMLTree::XMLTree (std::string const& fn, bool validate)
	: _filename (fn)
	, _root (nullptr)
	, _compression (0)
{
	read_internal (validate);
}

XMLTree::XMLTree (XMLTree const& other)
	: _filename (other._filename)
	, _root (other._root ? new XMLNode (*other._root) : nullptr)
	, _compression (other._compression)
{
}

XMLTree::~XMLTree ()
{
	delete _root;
}

XMLNode*
XMLTree::set_root (XMLNode* n)
{
	if (n != _root) {
		delete _root;
		_root = n;
	}
	return _root;
}

int
XMLTree::set_compression (int c)
{
	if (c < 0) {
		c = 0;
	} else if (c > 9) {
		c = 9;
	}
	return _compression = c;
}

bool
XMLTree::read_internal (bool validate)
{
	_error.clear ();
	if (validate) {
		_error = "XML validation is not supported";
		return false;
	}
	return read_file (false);
}

bool
XMLTree::read_salvaging (std::string const& fn)
{
	set_filename (fn);
	_error.clear ();
	return read_file (true);
}

bool
XMLTree::read_file (bool salvage)
{
	if (_filename.empty ()) {
		_error = "no file name given";
		return false;
	}

	std::string data;
	if (!Kiln::read_regular_file (_filename, data, _error)) {
		return false;
	}

	const bool ok = parse (data.data (), data.size (), _filename.c_str (), salvage);
	if (!_error.empty ()) {
		_error = string_compose ("%1: %2", _filename, _error);
	}
	return ok;
}

bool
XMLTree::read_buffer (std::string const& buffer, bool /*to_tree_doc*/)
{
	_error.clear ();
	return parse (buffer.data (), buffer.size (), nullptr);
}

bool
XMLTree::parse (char const* data, size_t size, char const* url, bool salvage)
{
	if (size == 0) {
		_error = "empty document";
		return false;
	}
	if (size > static_cast<size_t> (INT32_MAX)) {
		_error = "document too large";
		return false;
	}

	ErrorCapture capture;
	int const strict = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
	if (!salvage) {
		ErrorScope scope (capture);
		/* with no DTD only the predefined entities exist: decoding them keeps
		 * an attribute's '&' from coming back as "&#38;" */
		if (XMLNode* root = sax_parse (data, size, strict | XML_PARSE_NOENT, false)) {
			set_root (root);
			return true;
		}
		capture.message.clear ();
	}

	xmlDocPtr doc;
	{
		ErrorScope scope (capture);
		xmlParserCtxtPtr ctxt = xmlNewParserCtxt ();
		if (!ctxt) {
			_error = "out of memory";
			return false;
		}
		/* no entity substitution, no DTD loading, no network; short texts
		 * kept inside their nodes (the tree is only read, then freed) */
		int const options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR |
				    XML_PARSE_COMPACT | (salvage ? XML_PARSE_RECOVER : 0);
		doc = xmlCtxtReadMemory (ctxt, data, static_cast<int> (size), url, nullptr, options);
		if ((!doc || salvage) && capture.message.empty ()) {
			xmlErrorPtr err = xmlCtxtGetLastError (ctxt);
			if (err) {
				ErrorCapture::handler (&capture, err);
			}
		}
		xmlFreeParserCtxt (ctxt);
	}

	if (!doc) {
		_error = capture.message.empty () ? std::string ("not a well-formed XML document") : capture.message;
		return false;
	}

	xmlNodePtr r = xmlDocGetRootElement (doc);
	if (!r) {
		xmlFreeDoc (doc);
		_error = "document has no root element";
		return false;
	}
	/* user-defined entities could pull in outside files or blow up in size;
	 * without a DTD none can be declared, so a strict parse has none */
	const bool may_have_entities = salvage || doc->intSubset || doc->extSubset;
	if (may_have_entities && has_entity_refs (r, 0)) {
		xmlFreeDoc (doc);
		_error = "entity references are not supported";
		return false;
	}

	XMLNode* root = convert (r);
	xmlFreeDoc (doc);
	set_root (root);
	if (salvage) {
		/* what the parser gave up on is still said */
		_error = capture.message;
	}
	return true;
}

XMLNode*
xml_read_root (std::string const& filename, std::string& error)
{
	error.clear ();
	std::string data;
	if (Kiln::read_regular_file (filename, data, error) && !data.empty () &&
	    data.size () <= static_cast<size_t> (INT32_MAX)) {
		ErrorCapture capture;
		ErrorScope scope (capture);
		int const strict = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
		if (XMLNode* root = sax_parse (data.data (), data.size (), strict | XML_PARSE_NOENT, true)) {
			return root;
		}
	}
	/* what the quick look refused: the full read says why, or reads a DTD */
	XMLTree tree;
	if (!tree.read (filename)) {
		error = tree.error_message ();
		return nullptr;
	}
	XMLNode* bare = new XMLNode (tree.root ()->name ());
	for (XMLProperty const* p : tree.root ()->properties ()) {
		bare->set_property (p->name ().c_str (), p->value ());
	}
	return bare;
}

/* ---- writing ------------------------------------------------------------ */

namespace {

void
append_utf8 (std::string& out, uint32_t cp)
{
	if (cp < 0x80) {
		out += static_cast<char> (cp);
	} else if (cp < 0x800) {
		out += static_cast<char> (0xc0 | (cp >> 6));
		out += static_cast<char> (0x80 | (cp & 0x3f));
	} else if (cp < 0x10000) {
		out += static_cast<char> (0xe0 | (cp >> 12));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3f));
		out += static_cast<char> (0x80 | (cp & 0x3f));
	} else {
		out += static_cast<char> (0xf0 | (cp >> 18));
		out += static_cast<char> (0x80 | ((cp >> 12) & 0x3f));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3f));
		out += static_cast<char> (0x80 | (cp & 0x3f));
	}
}

/* One well-formed UTF-8 character at s[i] (no overlong forms, surrogates
   or values past U+10FFFF); its length, or 0. */
size_t
utf8_char (std::string const& s, size_t i, uint32_t& cp)
{
	unsigned char const c = s[i];
	size_t len;
	uint32_t min;
	if (c < 0x80) {
		cp = c;
		return 1;
	} else if ((c & 0xe0) == 0xc0) {
		len = 2;
		cp = c & 0x1f;
		min = 0x80;
	} else if ((c & 0xf0) == 0xe0) {
		len = 3;
		cp = c & 0x0f;
		min = 0x800;
	} else if ((c & 0xf8) == 0xf0) {
		len = 4;
		cp = c & 0x07;
		min = 0x10000;
	} else {
		return 0;
	}
	if (i + len > s.size ()) {
		return 0;
	}
	for (size_t k = 1; k < len; ++k) {
		unsigned char const d = s[i + k];
		if ((d & 0xc0) != 0x80) {
			return 0;
		}
		cp = (cp << 6) | (d & 0x3f);
	}
	if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
		return 0;
	}
	return len;
}

/* The name rules of the current XML 1.0 edition, which the parser
   follows; libxml2's own name check keeps an older, narrower set, so a
   file that reads would otherwise fail to write back. */
bool
name_start_char (uint32_t c)
{
	return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xc0 && c <= 0xd6) ||
	       (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff) || (c >= 0x370 && c <= 0x37d) ||
	       (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d) || (c >= 0x2070 && c <= 0x218f) ||
	       (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff) || (c >= 0xf900 && c <= 0xfdcf) ||
	       (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool
name_char (uint32_t c)
{
	return name_start_char (c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xb7 ||
	       (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

bool
valid_name (std::string const& name)
{
	if (name.empty ()) {
		return false;
	}
	for (size_t i = 0; i < name.size ();) {
		uint32_t cp;
		size_t const len = utf8_char (name, i, cp);
		if (len == 0 || !(i == 0 ? name_start_char (cp) : name_char (cp))) {
			return false;
		}
		i += len;
	}
	return true;
}

/* false (with the offending name) when a name cannot be written */
bool
write_node (XMLNode const& node, xmlNodePtr parent, xmlDocPtr doc, bool root, std::string& error)
{
	if (!valid_name (node.name ())) {
		error = string_compose ("\"%1\" is not a valid XML element name", xml_valid_text (node.name ()));
		return false;
	}
	xmlNodePtr n;
	if (root) {
		n = xmlNewDocNode (doc, nullptr, reinterpret_cast<xmlChar const*> (node.name ().c_str ()), nullptr);
		xmlDocSetRootElement (doc, n);
	} else {
		n = xmlNewChild (parent, nullptr, reinterpret_cast<xmlChar const*> (node.name ().c_str ()), nullptr);
	}
	for (XMLProperty const* p : node.properties ()) {
		if (!valid_name (p->name ())) {
			error = string_compose ("\"%1\" is not a valid XML property name", xml_valid_text (p->name ()));
			return false;
		}
		std::string const v = xml_valid_text (p->value ());
		xmlSetProp (n, reinterpret_cast<xmlChar const*> (p->name ().c_str ()),
			    reinterpret_cast<xmlChar const*> (v.c_str ()));
	}
	for (XMLNode const* c : node.children ()) {
		if (c->is_content ()) {
			std::string const t = xml_valid_text (c->content ());
			xmlAddChild (n, xmlNewDocTextLen (doc, reinterpret_cast<xmlChar const*> (t.data ()),
							  static_cast<int> (t.size ())));
		} else if (!write_node (*c, n, doc, false, error)) {
			return false;
		}
	}
	return true;
}

/* The document as text; empty on failure. */
std::string
dump (XMLNode const* root, std::string& error)
{
	if (!root) {
		error = "no root node to write";
		return std::string ();
	}
	xmlDocPtr doc = xmlNewDoc (reinterpret_cast<xmlChar const*> ("1.0"));
	if (!write_node (*root, nullptr, doc, true, error)) {
		xmlFreeDoc (doc);
		return std::string ();
	}
	xmlChar* buf = nullptr;
	int size = 0;
	xmlDocDumpFormatMemoryEnc (doc, &buf, &size, "UTF-8", 1);
	xmlFreeDoc (doc);
	if (!buf) {
		error = "cannot format the document";
		return std::string ();
	}
	std::string result (reinterpret_cast<char const*> (buf), size);
	xmlFree (buf);
	return result;
}

} // anonymous namespace

std::string
XMLTree::write_buffer () const
{
	_error.clear ();
	return dump (_root, _error);
}

std::string
xml_valid_text (std::string const& in)
{
	bool plain = true;
	for (unsigned char c : in) {
		if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
			plain = false;
			break;
		}
	}
	if (plain) {
		return in;
	}
	std::string out;
	out.reserve (in.size () + 8);
	for (size_t i = 0; i < in.size ();) {
		uint32_t cp;
		size_t len = utf8_char (in, i, cp);
		if (len == 0) {
			cp = static_cast<unsigned char> (in[i]); /* Latin-1 */
			len = 1;
		}
		bool const allowed =
			cp == 0x9 || cp == 0xa || cp == 0xd || (cp >= 0x20 && cp != 0xfffe && cp != 0xffff);
		append_utf8 (out, allowed ? cp : 0xfffd);
		i += len;
	}
	return out;
}

bool
xml_valid_name (std::string const& name)
{
	return valid_name (name);
}

size_t
xml_invalid_char (char const* s, size_t n)
{
	size_t i = 0;
	while (i < n) {
		/* eight printable ASCII bytes at a time: no byte with its top bit
		 * set, none below 0x20 */
		if (n - i >= 8) {
			uint64_t w;
			memcpy (&w, s + i, 8);
			const uint64_t high = 0x8080808080808080ull;
			if (!(w & high) && !((w - 0x2020202020202020ull) & high)) {
				i += 8;
				continue;
			}
		}
		unsigned char const c = static_cast<unsigned char> (s[i]);
		if (c >= 0x20 && c < 0x80) {
			++i;
			continue;
		}
		if (c < 0x20) {
			if (c != '\t' && c != '\n' && c != '\r') {
				return i;
			}
			++i;
			continue;
		}
		/* utf8_char reads a string: the longest character fits in 4 */
		std::string const one (s + i, std::min<size_t> (4, n - i));
		uint32_t cp;
		size_t const len = utf8_char (one, 0, cp);
		if (len == 0 || cp == 0xfffe || cp == 0xffff) {
			return i;
		}
		i += len;
	}
	return n;
}

bool
XMLTree::write () const
{
	_error.clear ();
	if (_filename.empty ()) {
		_error = "no file name given";
		return false;
	}
	std::string text = dump (_root, _error);
	if (text.empty ()) {
		return false;
	}

	Kiln::AtomicFile f (_filename);
	return f.open (_error) && f.write (text, _error) && f.commit (_error);
}
