import { describe, expect, it } from 'vitest';
import { resolve } from 'node:path';
import { projectVersion, readProjectVersion } from './version.ts';
import { defaultIdentity } from '../src/about/identity.ts';

describe('project version', () => {
  it.each([
    ['project(tessalind VERSION 0.9.7 LANGUAGES C CXX)', '0.9.7'],
    ['project( tessalind\n  VERSION 1.2 )', '1.2'],
    ['PROJECT(x VERSION 3.0.1.4)', '3.0.1.4'],
    ['project(tessalind LANGUAGES C CXX)', undefined],
    ['# project(x VERSION 1.0)\nproject(tessalind)', undefined],
    ['cmake_minimum_required(VERSION 3.25)\nproject(tessalind VERSION 2.0.0)', '2.0.0'],
  ])('%j gives %j', (text, expected) => {
    expect(projectVersion(text)).toBe(expected);
  });

  it('is the version the About dialog shows before the desktop answers', () => {
    expect(defaultIdentity.version).toBe(readProjectVersion(resolve(__dirname, '../..')));
  });
});
