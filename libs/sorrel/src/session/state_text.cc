#include "state_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <kiln/xml++.h>

namespace SORREL {

namespace {

/* bad: when not null and npos, takes the place in out of the first
 * byte or character XML cannot hold, as char_error would find it (the
 * control characters XML cannot hold are left out, not written) */
void
escape (std::string& out, std::string const& s, bool attribute, size_t* bad = nullptr)
{
	/* plain runs go out whole: almost every value is one */
	char const* p = s.data ();
	char const* const e = p + s.size ();
	char const* run = p;
	for (; p < e; ++p) {
		const unsigned char c = (unsigned char) *p;
		if (c >= 0x80) {
			/* a character of more bytes: what XML cannot hold is
			 * looked for once per character, where it starts */
			if (bad && *bad == std::string::npos) {
				if (xml_invalid_char (p, std::min<size_t> (4, (size_t) (e - p))) == 0) {
					*bad = out.size () + (size_t) (p - run);
				} else {
					p += c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
				}
			}
			continue;
		}
		if (c >= 0x20 ? (c != '&' && c != '<' && c != '>' && (c != '"' || !attribute))
			      : (!attribute && (c == '\n' || c == '\t' || c == '\r'))) {
			continue;
		}
		out.append (run, (size_t) (p - run));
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
	out.append (run, (size_t) (e - run));
}

/* what each ASCII byte may be in a plain name: 1 anywhere, 2 past the
 * first only */
struct NameChars {
	unsigned char kind[256] = {};
	NameChars ()
	{
		for (int c = 0; c < 256; ++c) {
			if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':') {
				kind[c] = 1;
			} else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
				kind[c] = 2;
			}
		}
	}
};

const NameChars name_chars;

bool
plain_name (std::string const& n)
{
	if (n.empty () || name_chars.kind[(unsigned char) n[0]] != 1) {
		return false;
	}
	for (size_t i = 1; i < n.size (); ++i) {
		if (!name_chars.kind[(unsigned char) n[i]]) {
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

/* why: when not null, takes the first bad name met (see name_error); bad:
 * when not null, the place of the first character XML cannot hold (see
 * escape) */
void
write_node (std::string& out, XMLNode const& node, int depth, std::string* why, size_t* bad)
{
	if (node.is_content ()) {
		escape (out, node.content (), false, bad);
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
		escape (out, p->value (), true, bad);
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
				write_node (out, *c, 0, why, bad);
			} else {
				std::string inner;
				size_t inner_bad = std::string::npos;
				write_node (inner, *c, 0, why, bad ? &inner_bad : nullptr);
				if (!inner.empty () && inner[inner.size () - 1] == '\n') {
					inner.erase (inner.size () - 1);
				}
				if (bad && *bad == std::string::npos && inner_bad != std::string::npos) {
					*bad = out.size () + inner_bad;
				}
				out += inner;
			}
		}
	} else {
		out += ">\n";
		for (XMLNode const* c : children) {
			write_node (out, *c, depth + 1, why, bad);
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
char_error_at (size_t bad)
{
	return "a value holds a byte or character XML cannot (at byte " + std::to_string (bad) + ")";
}

std::string
char_error (std::string const& text)
{
	/* the escapes are plain ASCII: what is not XML came from a value */
	const size_t bad = xml_invalid_char (text.data (), text.size ());
	return bad < text.size () ? char_error_at (bad) : std::string ();
}

/* the length of the last text made, for the next one's room: a big
 * session's text is not grown and copied over and over */
std::atomic<size_t> last_length { 0 };

/* why, bad: see write_node */
std::string
text_of (XMLNode const& root, std::string* why, size_t* bad = nullptr)
{
	std::string out;
	out.reserve (std::max<size_t> (1 << 20, last_length.load (std::memory_order_relaxed) / 16 * 17));
	out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
	write_node (out, root, 0, why, bad);
	last_length.store (out.size (), std::memory_order_relaxed);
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
	/* the characters are looked at as the values go out, not in a second
	 * pass over all the text */
	size_t bad = std::string::npos;
	std::string text = text_of (root, &why, &bad);
	if (why.empty () && bad != std::string::npos) {
		why = char_error_at (bad);
	}
	return text;
}

} // namespace SORREL
