#include "state_text.h"

#include <cstdio>

#include <kiln/xml++.h>

namespace SORREL {

namespace {

void
escape (std::string& out, std::string const& s, bool attribute)
{
	/* plain runs go out whole: almost every value is one */
	char const* p = s.data ();
	char const* const e = p + s.size ();
	char const* run = p;
	for (; p < e; ++p) {
		const unsigned char c = (unsigned char) *p;
		if (c >= 0x20 ? (c != '&' && c != '<' && c != '>' && (c != '"' || !attribute))
			      : (!attribute && (c == '\n' || c == '\t' || c == '\r'))) {
			continue;
		}
		out.append (run, p);
		run = p + 1;
		switch (c) {
		case '&':
			out += "&amp;";
			break;
		case '<':
			out += "&lt;";
			break;
		case '>':
			out += "&gt;";
			break;
		case '"':
			out += "&quot;";
			break;
		default:
			/* line breaks and tabs in attributes would be normalised to
			 * blanks by a reader; control characters are not XML at all */
			if (c == '\n' || c == '\t' || c == '\r') {
				char buf[8];
				snprintf (buf, sizeof (buf), "&#%d;", c);
				out += buf;
			}
		}
	}
	out.append (run, e);
}

bool
plain_name (std::string const& n)
{
	if (n.empty ()) {
		return false;
	}
	for (size_t i = 0; i < n.size (); ++i) {
		const char c = n[i];
		const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
		if (!start && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) {
			return false;
		}
	}
	return true;
}

bool
good_name (std::string const& n)
{
	return plain_name (n) || xml_valid_name (n);
}

/* the first name XML would not take, in the order name_error looks */
void
check_name (std::string* why, std::string const& n, char const* what)
{
	if (why && why->empty () && !good_name (n)) {
		*why = "\"" + xml_valid_text (n) + "\" is not an XML " + what + " name";
	}
}

/* why: when not null, takes the first bad name met (see name_error) */
void
write_node (std::string& out, XMLNode const& node, int depth, std::string* why)
{
	if (node.is_content ()) {
		escape (out, node.content (), false);
		return;
	}
	check_name (why, node.name (), "element");
	out.append ((size_t) depth * 2, ' ');
	out += '<';
	out += node.name ();
	for (XMLProperty const* p : node.properties ()) {
		check_name (why, p->name (), "attribute");
		out += ' ';
		out += p->name ();
		out += "=\"";
		escape (out, p->value (), true);
		out += '"';
	}
	XMLNodeList const& children = node.children ();
	if (children.empty ()) {
		out += "/>\n";
		return;
	}
	bool mixed = false;
	for (XMLNode const* c : children) {
		mixed = mixed || c->is_content ();
	}
	if (mixed) {
		/* text is kept exactly: no line breaks or indentation around it */
		out += '>';
		for (XMLNode const* c : children) {
			if (c->is_content ()) {
				write_node (out, *c, 0, why);
			} else {
				std::string inner;
				write_node (inner, *c, 0, why);
				if (!inner.empty () && inner[inner.size () - 1] == '\n') {
					inner.erase (inner.size () - 1);
				}
				out += inner;
			}
		}
	} else {
		out += ">\n";
		for (XMLNode const* c : children) {
			write_node (out, *c, depth + 1, why);
		}
		out.append ((size_t) depth * 2, ' ');
	}
	out += "</";
	out += node.name ();
	out += ">\n";
}

std::string
name_error (XMLNode const& node)
{
	if (node.is_content ()) {
		return std::string ();
	}
	if (!good_name (node.name ())) {
		return "\"" + xml_valid_text (node.name ()) + "\" is not an XML element name";
	}
	for (XMLProperty const* p : node.properties ()) {
		if (!good_name (p->name ())) {
			return "\"" + xml_valid_text (p->name ()) + "\" is not an XML attribute name";
		}
	}
	for (XMLNode const* c : node.children ()) {
		std::string why = name_error (*c);
		if (!why.empty ()) {
			return why;
		}
	}
	return std::string ();
}

std::string
char_error (std::string const& text)
{
	/* the escapes are plain ASCII: what is not XML came from a value */
	const size_t bad = xml_invalid_char (text.data (), text.size ());
	if (bad < text.size ()) {
		return "a value holds a byte or character XML cannot (at byte " + std::to_string (bad) + ")";
	}
	return std::string ();
}

std::string
text_of (XMLNode const& root, std::string* why)
{
	std::string out;
	out.reserve (1 << 20);
	out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
	write_node (out, root, 0, why);
	return out;
}

} // namespace

std::string
state_text_error (XMLNode const& root, std::string const& text)
{
	if (root.is_content ()) {
		return "document has no root element";
	}
	std::string why = name_error (root);
	return why.empty () ? char_error (text) : why;
}

std::string
state_to_text (XMLNode const& root)
{
	return text_of (root, nullptr);
}

std::string
state_to_checked_text (XMLNode const& root, std::string& why)
{
	why.clear ();
	if (root.is_content ()) {
		why = "document has no root element";
		return text_of (root, nullptr);
	}
	std::string text = text_of (root, &why);
	if (why.empty ()) {
		why = char_error (text);
	}
	return text;
}

} // namespace SORREL
