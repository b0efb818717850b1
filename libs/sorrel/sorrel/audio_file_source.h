/* AudioFileSource: one channel of audio in a file of the session's audio
 * folder, read and written with libsndfile. The samples are read into
 * memory when the source is opened, so playback never waits on the disk.
 *
 * Opening, writing and state run in non-audio threads (allocate, do file
 * I/O, throw Kiln::failed_constructor-derived AudioFileSource::Failed with
 * a message naming the file); read() is audio-thread safe. */
#pragma once

#include <stdexcept>
#include <vector>

#include "sorrel/source.h"

namespace SORREL {

class AudioFileSource : public AudioSource
{
public:
	class Failed : public std::runtime_error {
	public:
		explicit Failed (std::string const& what) : std::runtime_error (what) {}
	};

	/* Opens an existing mono file (path absolute, or relative to the
	 * session's audio folder). */
	AudioFileSource (Session& s, std::string const& path);
	/* Restores from state; the file must exist. */
	AudioFileSource (Session& s, XMLNode const& node);
	~AudioFileSource () override;

	/* Writes samples as a new mono file in the session's audio folder
	 * (temporary name, then rename) in the session's sample format, and
	 * opens it. The name is made unique in that folder. */
	static boost::shared_ptr<AudioFileSource> create (Session& s, std::string const& name,
	                                                  Sample const* data, samplecnt_t cnt);

	std::string const& path () const { return _path; }
	/* After the file was copied or moved (the samples stay in memory). */
	void set_path (std::string const& p) { _path = p; }
	samplecnt_t length () const override { return (samplecnt_t) _data.size (); }
	float sample_rate () const { return _file_rate; }

	samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	Sample max_amplitude () const override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	void load ();

	std::string _path;
	float _file_rate = 0.f;
	std::vector<Sample> _data;
};

} // namespace SORREL
