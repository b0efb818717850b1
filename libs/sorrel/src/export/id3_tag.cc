#include "sorrel/id3_tag.h"

#include <algorithm>
#include <cstdlib>

#include <sndfile.h>

namespace SORREL {

namespace {

/* UTF-8 to code points; a byte that starts no well-formed sequence is
 * taken as the ISO-8859-1 character it would be */
std::u32string
decode (std::string const& s)
{
	std::u32string out;
	size_t i = 0;
	while (i < s.size ()) {
		const unsigned char c = (unsigned char) s[i];
		int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
		char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
		bool ok = len > 0 && i + (size_t) len <= s.size ();
		for (int k = 1; ok && k < len; ++k) {
			const unsigned char n = (unsigned char) s[i + (size_t) k];
			ok = (n & 0xc0) == 0x80;
			cp = (cp << 6) | (n & 0x3f);
		}
		/* overlong forms, surrogates and values past Unicode are no characters */
		static const char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
		ok = ok && cp >= least[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
		if (ok) {
			out.push_back (cp);
			i += (size_t) len;
		} else {
			out.push_back (c);
			++i;
		}
	}
	return out;
}

bool
latin1 (std::u32string const& s)
{
	return std::all_of (s.begin (), s.end (), [] (char32_t c) { return c <= 0xff; });
}

void
put_be32 (std::vector<uint8_t>& v, uint32_t x)
{
	for (int shift = 24; shift >= 0; shift -= 8) {
		v.push_back ((uint8_t) (x >> shift));
	}
}

/* a string in the frame's encoding; terminated where more follows it */
void
put_text (std::vector<uint8_t>& v, std::u32string const& s, bool utf16, bool terminate)
{
	if (!utf16) {
		for (char32_t c : s) {
			v.push_back ((uint8_t) c);
		}
		if (terminate) {
			v.push_back (0);
		}
		return;
	}
	/* little-endian, with its byte-order mark */
	auto unit = [&v] (uint32_t u) {
		v.push_back ((uint8_t) (u & 0xff));
		v.push_back ((uint8_t) (u >> 8));
	};
	unit (0xfeff);
	for (char32_t c : s) {
		if (c >= 0x10000) {
			const uint32_t u = (uint32_t) c - 0x10000;
			unit (0xd800 | (u >> 10));
			unit (0xdc00 | (u & 0x3ff));
		} else {
			unit ((uint32_t) c);
		}
	}
	if (terminate) {
		unit (0);
	}
}

struct FrameKind {
	int field;
	char const* id;
};

/* ID3v2.3's frames for libsndfile's fields, in the order they are written */
const FrameKind frame_kinds[] = {
	{ SF_STR_TITLE, "TIT2" },       { SF_STR_ARTIST, "TPE1" },  { SF_STR_ALBUM, "TALB" },
	{ SF_STR_TRACKNUMBER, "TRCK" }, { SF_STR_DATE, "TYER" },    { SF_STR_GENRE, "TCON" },
	{ SF_STR_COPYRIGHT, "TCOP" },   { SF_STR_COMMENT, "COMM" },
};

} // namespace

Id3Tag::Id3Tag (std::vector<std::pair<int, std::string>> const& texts)
{
	for (auto const& t : texts) {
		if (!t.second.empty ()) {
			_texts.emplace_back (t.first, decode (t.second));
		}
	}
}

std::u32string
Id3Tag::text (int field) const
{
	for (auto const& t : _texts) {
		if (t.first == field) {
			return t.second;
		}
	}
	return std::u32string ();
}

std::vector<uint8_t>
Id3Tag::v2 () const
{
	std::vector<uint8_t> frames;
	for (FrameKind const& k : frame_kinds) {
		const std::u32string s = text (k.field);
		if (s.empty ()) {
			continue;
		}
		const bool utf16 = !latin1 (s);
		std::vector<uint8_t> body { (uint8_t) (utf16 ? 1 : 0) };
		if (k.field == SF_STR_COMMENT) {
			/* a language, then an empty description before the text */
			body.insert (body.end (), { 'e', 'n', 'g' });
			put_text (body, std::u32string (), utf16, true);
		}
		put_text (body, s, utf16, false);
		frames.insert (frames.end (), k.id, k.id + 4);
		put_be32 (frames, (uint32_t) body.size ());
		frames.insert (frames.end (), { 0, 0 });
		frames.insert (frames.end (), body.begin (), body.end ());
	}
	if (frames.empty ()) {
		return frames;
	}
	std::vector<uint8_t> tag { 'I', 'D', '3', 3, 0, 0 };
	/* the tag's size in 7-bit bytes, so that it cannot look like a frame sync */
	const uint32_t size = (uint32_t) frames.size ();
	for (int shift = 21; shift >= 0; shift -= 7) {
		tag.push_back ((uint8_t) ((size >> shift) & 0x7f));
	}
	tag.insert (tag.end (), frames.begin (), frames.end ());
	return tag;
}

std::vector<uint8_t>
Id3Tag::v1 () const
{
	if (_texts.empty ()) {
		return std::vector<uint8_t> ();
	}
	std::vector<uint8_t> tag { 'T', 'A', 'G' };
	auto field = [&tag] (std::u32string const& s, size_t size) {
		for (size_t i = 0; i < size; ++i) {
			tag.push_back (i < s.size () ? (uint8_t) (s[i] <= 0xff ? s[i] : U'?') : 0);
		}
	};
	field (text (SF_STR_TITLE), 30);
	field (text (SF_STR_ARTIST), 30);
	field (text (SF_STR_ALBUM), 30);
	field (text (SF_STR_DATE), 4);
	/* ID3v1.1: a track number takes the comment's last two bytes */
	const std::u32string track = text (SF_STR_TRACKNUMBER);
	long n = 0;
	if (!track.empty () &&
	    std::all_of (track.begin (), track.end (), [] (char32_t c) { return c >= U'0' && c <= U'9'; }) &&
	    track.size () <= 3) {
		n = std::strtol (std::string (track.begin (), track.end ()).c_str (), nullptr, 10);
	}
	if (n > 0 && n < 256) {
		field (text (SF_STR_COMMENT), 28);
		tag.push_back (0);
		tag.push_back ((uint8_t) n);
	} else {
		field (text (SF_STR_COMMENT), 30);
	}
	tag.push_back (255); // no genre of the tag's own list
	return tag;
}

} // namespace SORREL
