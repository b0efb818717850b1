/* Id3Tag: the tags of an exported MP3 file as its readers expect them.
 * libsndfile hands the texts to its encoder as ISO-8859-1 whatever their
 * bytes, and drops the copyright, so the export writes them itself: an
 * ID3v2.3 tag before the MP3 frames, whose text frames are ISO-8859-1
 * when every character fits and UTF-16 otherwise, and the ID3v1 tag
 * after them that older players read (ISO-8859-1 only, fields cut to
 * their size, characters it lacks as '?').
 *
 * The texts are UTF-8 (bytes that are not are taken as ISO-8859-1), keyed
 * by libsndfile's string fields (SF_STR_*). Any thread; allocates. */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SORREL {

class Id3Tag
{
public:
	explicit Id3Tag (std::vector<std::pair<int, std::string>> const& texts);

	bool empty () const { return _texts.empty (); }
	/* the whole ID3v2.3 tag, header included; empty without texts */
	std::vector<uint8_t> v2 () const;
	/* the 128 bytes of the ID3v1 tag; empty without texts */
	std::vector<uint8_t> v1 () const;

private:
	/* the texts with their fields, each as UTF-32 code points */
	std::vector<std::pair<int, std::u32string>> _texts;
	std::u32string text (int field) const;
};

} // namespace SORREL
