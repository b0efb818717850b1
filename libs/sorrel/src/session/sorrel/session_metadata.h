/* SessionMetadata: what is told about the loaded session beyond its
 * contents: its description, titles, people, album and barcode data and
 * the user who made it. One object for the loaded session, made on first
 * use, that the session fills when it loads (its "Metadata" node, or the
 * description of the template it was made from) and writes into its
 * state file; other records may be made to read another session's.
 *
 * The GUI thread. */
#pragma once

#include <cstdint>
#include <map>
#include <string>

class XMLNode;

namespace SORREL {

class SessionMetadata
{
public:
	SessionMetadata () {}

	/* the loaded session's record, made on first use */
	static SessionMetadata* Metadata ();
	static SessionMetadata* _metadata;

#define SORREL_METADATA_TEXT(name)                                                                                     \
	std::string name () const                                                                                      \
	{                                                                                                              \
		return text (#name);                                                                                   \
	}                                                                                                              \
	void set_##name (std::string const& v)                                                                         \
	{                                                                                                              \
		set_text (#name, v);                                                                                   \
	}
#define SORREL_METADATA_NUMBER(name)                                                                                   \
	uint32_t name () const                                                                                         \
	{                                                                                                              \
		return number (#name);                                                                                 \
	}                                                                                                              \
	void set_##name (uint32_t v)                                                                                   \
	{                                                                                                              \
		set_number (#name, v);                                                                                 \
	}

	SORREL_METADATA_TEXT (description)

	SORREL_METADATA_TEXT (user_name)
	SORREL_METADATA_TEXT (user_email)
	SORREL_METADATA_TEXT (user_web)
	SORREL_METADATA_TEXT (organization)
	SORREL_METADATA_TEXT (country)

	SORREL_METADATA_TEXT (title)
	SORREL_METADATA_NUMBER (track_number)
	SORREL_METADATA_TEXT (subtitle)
	SORREL_METADATA_TEXT (grouping)
	SORREL_METADATA_TEXT (artist)
	SORREL_METADATA_TEXT (genre)
	SORREL_METADATA_TEXT (comment)
	SORREL_METADATA_TEXT (copyright)

	SORREL_METADATA_TEXT (album)
	SORREL_METADATA_NUMBER (year)
	SORREL_METADATA_TEXT (album_artist)
	SORREL_METADATA_NUMBER (total_tracks)
	SORREL_METADATA_TEXT (disc_subtitle)
	SORREL_METADATA_NUMBER (disc_number)
	SORREL_METADATA_NUMBER (total_discs)
	SORREL_METADATA_TEXT (compilation)
	SORREL_METADATA_TEXT (isrc)
	SORREL_METADATA_TEXT (barcode)

	SORREL_METADATA_TEXT (lyricist)
	SORREL_METADATA_TEXT (composer)
	SORREL_METADATA_TEXT (conductor)
	SORREL_METADATA_TEXT (remixer)
	SORREL_METADATA_TEXT (arranger)
	SORREL_METADATA_TEXT (engineer)
	SORREL_METADATA_TEXT (producer)
	SORREL_METADATA_TEXT (dj_mixer)
	SORREL_METADATA_TEXT (mixer)

	SORREL_METADATA_TEXT (instructor)
	SORREL_METADATA_TEXT (course)

#undef SORREL_METADATA_TEXT
#undef SORREL_METADATA_NUMBER

	/* nothing told: every text empty and every number 0 */
	bool empty () const
	{
		return _values.empty ();
	}
	void clear ()
	{
		_values.clear ();
	}

	/* the items a video file's metadata can carry, under ffmpeg's names
	   (title, artist, album, date, track, ...); only those told are added,
	   replacing entries of those names */
	void av_export_tag (std::map<std::string, std::string>& meta) const;

	/* "Metadata" with one child per item told, its text the value */
	XMLNode& get_state () const;
	/* a node that is no "Metadata" leaves the record empty; version is
	   that of the state file the node comes from */
	void set_state (XMLNode const&, int version = -1);

	static const std::string xml_node_name;

private:
	/* by the items' names in the state file; empty values are not kept */
	std::map<std::string, std::string> _values;

	std::string text (char const* name) const;
	void set_text (char const* name, std::string const&);
	uint32_t number (char const* name) const;
	void set_number (char const* name, uint32_t);
};

} // namespace SORREL
