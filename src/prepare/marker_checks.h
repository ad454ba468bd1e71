// Checks on the samples and markers as read, before anything is derived
// from them.
#pragma once

#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

// Throws PrepareError naming the first sample whose ID (FID and IID) is
// already taken.
void RefuseDuplicateSamples(const std::vector<Sample>& samples, const std::string& file);

// Throws PrepareError naming the first marker out of order (chromosomes in
// increasing number, bp not decreasing within one) or the first marker at
// the position and with the alleles of the one before it. IDs may repeat
// (see AssignUniqueIds).
void RefuseUnsortedMarkers(const std::vector<Marker>& markers, const std::string& file);

// Throws PrepareError naming the first marker whose cM is smaller than the
// one before it on its chromosome; source names where the cM came from.
void RefuseDecreasingPositions(const std::vector<Marker>& markers, const std::string& source);

// Warnings, one per chromosome, for a chromosome whose markers span less
// than 10 cM or more than 500 cM from the first to the last (human autosomes
// lie well inside): a sign of positions in Morgans, of a map of zeros, or of
// another unit. Each names the chromosome, its span and source. Requires the
// markers sorted by chromosome.
std::vector<std::string> UnusualChromosomeSpans(const std::vector<Marker>& markers, const std::string& source);

// Keeps the markers whose flag (one per marker, in order) is set, with their
// genotypes and frequencies, and removes the others.
void KeepMarkers(const std::vector<char>& keep, InputData& data, std::vector<PopulationValues>& p);

// Removes the markers at which no sample has an allele, with their
// genotypes and frequencies; returns how many.
long long DropUnobservedMarkers(InputData& data, std::vector<PopulationValues>& p);

// Removes the markers whose share of missing genotypes among the samples is
// above max_missing (0 to 1), with their genotypes and frequencies; returns
// how many.
long long DropMissingMarkers(InputData& data, std::vector<PopulationValues>& p, double maxMissing);

}  // namespace veltro::prepare
