// Parses a project file's text off the page: the page then only takes in the finished value, which stalls
// it for a fraction of the time the parse itself would.
import { answerRequests } from '../db/workers';
import { parseProjectJson } from './parseJson';

answerRequests<string>(parseProjectJson);
