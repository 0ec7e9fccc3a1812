// What the REST routes share: a JSON body read as an object, and the wrappers that turn a
// handler's result into the reply's data and a refusal it throws (a ChatError) into the error
// reply. Any other error goes on to the error handler.
import { fail, ok } from '../http.js';
import { ChatError } from '../chat.js';

export const bodyOf = (req) => (req.body && typeof req.body === 'object' && !Array.isArray(req.body) ? req.body : {});

export const refused = (res, error) => fail(res, error.status, error.code, error.message, error.details);

// A route that replies itself (a file, a page).
export const reply = (handler) => async (req, res) => {
  try {
    await handler(req, res);
  } catch (error) {
    if (!(error instanceof ChatError)) throw error;
    refused(res, error);
  }
};

// A route whose handler gives the reply's data.
export const answer = (handler) => reply(async (req, res) => ok(res, await handler(req)));
